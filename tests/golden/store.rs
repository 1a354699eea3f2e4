// The trait and one backend, as most users write them.
#[pinfut]
trait Store {
    async fn get(&self, key: &str) -> Option<String>;
}

#[pinfut]
impl Store for Mem {
    async fn get(&self, key: &str) -> Option<String> {
        self.map.get(key).cloned()
    }
}
