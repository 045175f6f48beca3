// The Helper family's C wrappers.
