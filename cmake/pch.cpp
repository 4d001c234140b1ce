// The unit that precompiled headers are built with; it defines nothing.
