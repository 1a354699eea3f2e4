trait Settings {
    /// Sets.
    #[allow(unused_variables)]
    /// From inside.
    #[must_use]
    #[allow(clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn set<'life0, 'pinfut>(&'life0 self, v: String)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = usize> + ::core::marker::Send + 'pinfut>>
    where 'life0: 'pinfut, Self: ::core::marker::Sync + 'pinfut
    {
        Box::pin(async move {
            if let ::core::option::Option::Some(__ret) = ::core::option::Option::None::<usize> {
                #[allow(unreachable_code)]
                return __ret;
            }
            let __self = self;
            let v = v;
            let __ret: usize = { let unused = 1; v.len() };
            #[allow(unreachable_code)]
            __ret
        })
    }

    #[allow(unused)]
    #[must_use]
    #[allow(clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn nested<'life0, 'pinfut>(&'life0 self)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + ::core::marker::Send + 'pinfut>>
    where 'life0: 'pinfut, Self: ::core::marker::Sync + 'pinfut
    {
        Box::pin(async move {
            let __self = self;
            let _: () = { { #![allow(unused_variables)] let x = 1; } };
        })
    }
}

impl Settings for S {
    #[inline]
    #[allow(unused_variables)]
    #[cfg_attr(test, allow(dead_code))]
    #[allow(clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn set<'life0, 'pinfut>(&'life0 self, v: String)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = usize> + ::core::marker::Send + 'pinfut>>
    where 'life0: 'pinfut, Self: 'pinfut
    {
        Box::pin(async move {
            if let ::core::option::Option::Some(__ret) = ::core::option::Option::None::<usize> {
                #[allow(unreachable_code)]
                return __ret;
            }
            let __self = self;
            let v = v;
            let __ret: usize = { let unused = 1; v.len() };
            #[allow(unreachable_code)]
            __ret
        })
    }
}
