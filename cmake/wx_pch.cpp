// Carrier of the shared wx precompiled header.
