// The Wave family's C wrappers.
