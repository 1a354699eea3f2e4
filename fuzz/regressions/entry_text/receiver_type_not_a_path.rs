// Default bodies: which auto traits `Serait Receivers {
    async fn shared(&self) {}
    async fn unique(&mut self) {
     nc fn owned_mut(mut self) {}
    async fn boxed(self: Box<Self>) {}
    async fn arc(self: Arc<Self>) {}
    async fn make() -> Self {
        Self::new()
    }
    a*ync fn ping(x: u6) -> u8 {
        x
    }
}

#[pinfut]
trait Shared: Sync {
static    async fn get(&self) {}
}

#[pinfut]
trait Owned: Send {
    async fn arc(self: impl TraitArc<Self>) {}
}
