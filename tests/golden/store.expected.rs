trait Store {
    #[must_use]
    #[allow(clippy::type_complexity, clippy::type_repetition_in_bounds)]
    fn get<'life0, 'life1, 'pinfut>(&'life0 self, key: &'life1 str)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = Option<String> > + ::core::marker::Send + 'pinfut>>
    where
        'life0: 'pinfut,
        'life1: 'pinfut,
        Self: 'pinfut;
}

impl Store for Mem {
    #[allow(clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn get<'life0, 'life1, 'pinfut>(&'life0 self, key: &'life1 str)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = Option<String> > + ::core::marker::Send + 'pinfut>>
    where
        'life0: 'pinfut,
        'life1: 'pinfut,
        Self: 'pinfut
    {
        Box::pin(async move {
            if let ::core::option::Option::Some(__ret) = ::core::option::Option::None::<Option<String> > {
                #[allow(unreachable_code)]
                return __ret;
            }
            let __self = self;
            let __ret: Option<String> = {
                __self.map.get(key).cloned()
            };
            #[allow(unreachable_code)]
            __ret
        })
    }
}
