trait Local {
    #[must_use]
    #[allow(clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn get<'life0, 'pinfut>(&'life0 self)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = u8> + 'pinfut>>
    where 'life0: 'pinfut, Self: 'pinfut
    {
        Box::pin(async move {
            if let ::core::option::Option::Some(__ret) = ::core::option::Option::None::<u8> {
                #[allow(unreachable_code)]
                return __ret;
            }
            let __self = self;
            let __ret: u8 = { 1 };
            #[allow(unreachable_code)]
            __ret
        })
    }

    #[must_use]
    #[allow(clippy::type_complexity, clippy::type_repetition_in_bounds)]
    fn put<'life0, 'pinfut>(&'life0 mut self, v: u8)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + 'pinfut>>
    where 'life0: 'pinfut, Self: 'pinfut;
}
