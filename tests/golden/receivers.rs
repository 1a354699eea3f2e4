// Default bodies: which auto traits `Self` must have follows from the
// receiver, minus what the supertraits already say.
#[pinfut]
trait Receivers {
    async fn shared(&self) {}
    async fn unique(&mut self) {
        self.count += 1;
    }
    async fn owned(self) {}
    async fn owned_mut(mut self) {}
    async fn boxed(self: Box<Self>) {}
    async fn arc(self: Arc<Self>) {}
    async fn make() -> Self {
        Self::new()
    }
    async fn ping(x: u8) -> u8 {
        x
    }
}

#[pinfut]
trait Shared: Sync {
    async fn get(&self) {}
}

#[pinfut]
trait Owned: Send {
    async fn arc(self: Arc<Self>) {}
}
