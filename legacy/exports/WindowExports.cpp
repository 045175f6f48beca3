// The Window family's C wrappers.
