//! Edition 2021: the shared suite and disjoint closure captures.

#[path = "../../shared/block_on.rs"]
mod block_on;
#[path = "../../shared/since2021.rs"]
mod since2021;
#[path = "../../shared/suite.rs"]
mod suite;
