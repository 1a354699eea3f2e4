//! Nothing here: the tests under `tests/` are the point of this package.
