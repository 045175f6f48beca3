// The Clipboard family's C wrappers.
