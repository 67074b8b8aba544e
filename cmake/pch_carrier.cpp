// Carrier of a shared precompiled header: the header needs a target with a source.
