trait Receivers {
    #[must_use]
    #[allow(clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn shared<'life0, 'pinfut>(&'life0 self)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + ::core::marker::Send + 'pinfut>>
    where 'life0: 'pinfut, Self: ::core::marker::Sync + 'pinfut
    {
        Box::pin(async move { let __self = self; let _: () = {}; })
    }

    #[must_use]
    #[allow(clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn unique<'life0, 'pinfut>(&'life0 mut self)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + ::core::marker::Send + 'pinfut>>
    where 'life0: 'pinfut, Self: ::core::marker::Send + 'pinfut
    {
        Box::pin(async move {
            let mut __self = self;
            let _: () = { __self.count += 1; };
        })
    }

    #[must_use]
    #[allow(clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn owned<'pinfut>(self)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + ::core::marker::Send + 'pinfut>>
    where Self: ::core::marker::Send + 'pinfut
    {
        Box::pin(async move { let __self = self; let _: () = {}; })
    }

    #[must_use]
    #[allow(clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn owned_mut<'pinfut>(self)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + ::core::marker::Send + 'pinfut>>
    where Self: ::core::marker::Send + 'pinfut
    {
        Box::pin(async move { let mut __self = self; let _: () = {}; })
    }

    #[must_use]
    #[allow(clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn boxed<'pinfut>(self: Box<Self>)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + ::core::marker::Send + 'pinfut>>
    where Self: ::core::marker::Send + 'pinfut
    {
        Box::pin(async move { let __self = self; let _: () = {}; })
    }

    #[must_use]
    #[allow(clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn arc<'pinfut>(self: Arc<Self>)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + ::core::marker::Send + 'pinfut>>
    where Self: ::core::marker::Sync + ::core::marker::Send + 'pinfut
    {
        Box::pin(async move { let __self = self; let _: () = {}; })
    }

    #[must_use]
    #[allow(clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn make<'pinfut>()
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = Self> + ::core::marker::Send + 'pinfut>>
    where Self: ::core::marker::Send + 'pinfut
    {
        Box::pin(async move {
            if let ::core::option::Option::Some(__ret) = ::core::option::Option::None::<Self> {
                #[allow(unreachable_code)]
                return __ret;
            }
            let __ret: Self = { Self::new() };
            #[allow(unreachable_code)]
            __ret
        })
    }

    #[must_use]
    #[allow(clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn ping<'pinfut>(x: u8)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = u8> + ::core::marker::Send + 'pinfut>>
    {
        Box::pin(async move {
            if let ::core::option::Option::Some(__ret) = ::core::option::Option::None::<u8> {
                #[allow(unreachable_code)]
                return __ret;
            }
            let x = x;
            let __ret: u8 = { x };
            #[allow(unreachable_code)]
            __ret
        })
    }
}

trait Shared: Sync {
    #[must_use]
    #[allow(clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn get<'life0, 'pinfut>(&'life0 self)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + ::core::marker::Send + 'pinfut>>
    where 'life0: 'pinfut, Self: 'pinfut
    {
        Box::pin(async move { let __self = self; let _: () = {}; })
    }
}

trait Owned: Send {
    #[must_use]
    #[allow(clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn arc<'pinfut>(self: Arc<Self>)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + ::core::marker::Send + 'pinfut>>
    where Self: ::core::marker::Sync + 'pinfut
    {
        Box::pin(async move { let __self = self; let _: () = {}; })
    }
}
