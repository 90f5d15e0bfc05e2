// The translation unit that the tests' precompiled headers are made in; it holds no code.
