// Items whose header holds a brace group before the body, as a const
// generic argument does: each item ends at its body, and what follows it is
// no part of it.

#[pinfut]
pub trait IsError<const LEVEL: u8> {
    async fn report(&self) -> bool;
}

#[pinfut]
impl IsError<{ Level::Bug as u8 }> for () {
    async fn report(&self) -> bool {
        true
    }
}

pub struct After<const N: usize = { 2 * 4 }>;
