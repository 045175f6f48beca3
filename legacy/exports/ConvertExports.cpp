// The Convert family's C wrappers.
