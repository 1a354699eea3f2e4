impl<'a> Callbacks<'a> for S {
    #[allow(clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn measure<'life0, 'life1, 'pinfut>(&'life0 self, fp: fn(&str) -> usize, pick: &'life1 (dyn Fn(&str) -> bool + Sync))
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = usize> + ::core::marker::Send + 'pinfut>>
    where 'life0: 'pinfut, 'life1: 'pinfut, Self: 'pinfut
    {
        Box::pin(async move {
            if let ::core::option::Option::Some(__ret) = ::core::option::Option::None::<usize> {
                #[allow(unreachable_code)]
                return __ret;
            }
            let __self = self;
            let fp = fp;
            let __ret: usize = {
                let local = String::from("abc");
                if pick(&local) { fp(&local) } else { 0 }
            };
            #[allow(unreachable_code)]
            __ret
        })
    }

    #[allow(clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn map<'life0, 'life1, 'pinfut>(&'life0 self, f: impl 'pinfut + Fn(&u8) -> &u8 + Send, hook: Box<dyn hooks::Hook(Token<'_>) + Send>, keys: Vec<&'life1 str>)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + ::core::marker::Send + 'pinfut>>
    where 'life0: 'pinfut, 'life1: 'pinfut, Self: 'pinfut
    {
        Box::pin(async move {
            let __self = self;
            let f = f;
            let hook = hook;
            let keys = keys;
            let _: () = {};
        })
    }

    #[allow(clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn outer<'life0, 'pinfut>(cb: for<'b> fn(&'a u8, &'b u8) -> &'b u8, table: &'life0 [fn(&u8) -> u8])
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + ::core::marker::Send + 'pinfut>>
    where 'a: 'pinfut, 'life0: 'pinfut
    {
        Box::pin(async move { let cb = cb; let _: () = {}; })
    }
}
