//! The README's example, exactly as shown there, compiles, and its store
//! works behind `Arc<dyn Store>` as the README says.

mod example {
    include!(concat!(env!("OUT_DIR"), "/readme_example.rs"));

    #[tokio::test(flavor = "multi_thread", worker_threads = 2)]
    async fn the_example_works_as_a_trait_object() {
        let memory = Memory {
            map: HashMap::from([("a".to_owned(), "1".to_owned())]),
        };
        let store: std::sync::Arc<dyn Store> = std::sync::Arc::new(memory);
        let task = tokio::spawn(async move { (store.get("a").await, store.get("b").await) });
        assert_eq!(task.await.unwrap(), (Some("1".to_owned()), None));
    }
}
