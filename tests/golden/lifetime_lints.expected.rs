trait Borrowed {
    #[must_use]
    #[allow(mismatched_lifetime_syntaxes, elided_named_lifetimes, clippy::type_complexity, clippy::type_repetition_in_bounds)]
    fn elided<'life0, 'pinfut>(&'life0 self)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = &u8> + ::core::marker::Send + 'pinfut>>
    where 'life0: 'pinfut, Self: 'pinfut;
    #[must_use]
    #[allow(mismatched_lifetime_syntaxes, elided_named_lifetimes, clippy::type_complexity, clippy::type_repetition_in_bounds)]
    fn anonymous<'life0, 'pinfut>(&'life0 self, n: u8)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = Chars<'_>> + ::core::marker::Send + 'pinfut>>
    where 'life0: 'pinfut, Self: 'pinfut;
    #[must_use]
    #[allow(mismatched_lifetime_syntaxes, elided_named_lifetimes, clippy::type_complexity, clippy::type_repetition_in_bounds)]
    fn only_input<'life0, 'pinfut>(text: &'life0 str)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = &str> + ::core::marker::Send + 'pinfut>>
    where 'life0: 'pinfut;
    #[must_use]
    #[allow(mismatched_lifetime_syntaxes, elided_named_lifetimes, clippy::type_complexity, clippy::type_repetition_in_bounds)]
    fn pinned<'life0, 'pinfut>(self: Pin<&'life0 mut Self>)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = &u8> + ::core::marker::Send + 'pinfut>>
    where 'life0: 'pinfut, Self: 'pinfut;
    #[must_use]
    #[allow(clippy::type_complexity, clippy::type_repetition_in_bounds)]
    fn hidden<'life0, 'pinfut>(&'life0 self)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = Chars> + ::core::marker::Send + 'pinfut>>
    where 'life0: 'pinfut, Self: 'pinfut;
    #[must_use]
    #[allow(clippy::type_complexity, clippy::type_repetition_in_bounds)]
    fn named<'pinfut>(&'a self)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = &u8> + ::core::marker::Send + 'pinfut>>
    where Self: 'pinfut;
    #[must_use]
    #[allow(clippy::type_complexity, clippy::type_repetition_in_bounds)]
    fn two_inputs<'life0, 'pinfut>(x: &'life0 u8, y: &'static u8)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = &'static u8> + ::core::marker::Send + 'pinfut>>
    where 'life0: 'pinfut;
    #[must_use]
    #[allow(clippy::type_complexity, clippy::type_repetition_in_bounds)]
    fn own_elision<'life0, 'pinfut>(&'life0 self)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = fn(&u8) -> &u8> + ::core::marker::Send + 'pinfut>>
    where 'life0: 'pinfut, Self: 'pinfut;
}
