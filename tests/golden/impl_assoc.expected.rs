impl Futures for S {
    #[allow(clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn bare<'pinfut>()
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = Self::Fut> + ::core::marker::Send + 'pinfut>>
    where Self: 'pinfut
    {
        Box::pin(async move { make() })
    }

    #[allow(clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn wrapped<'life0, 'pinfut>(&'life0 self)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = Option<Self::Fut> > + ::core::marker::Send + 'pinfut>>
    where 'life0: 'pinfut, Self: 'pinfut
    {
        Box::pin(async move { let __self = self; { None } })
    }

    #[allow(clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn by_ref<'life0, 'pinfut>(x: &'life0 u8)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = Self::Fut> + ::core::marker::Send + 'pinfut>>
    where 'life0: 'pinfut, Self: 'pinfut
    {
        Box::pin(async move { { make() } })
    }

    #[allow(clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn qualified<'life0, 'pinfut>(&'life0 self)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = <Self as Futures>::Fut> + ::core::marker::Send + 'pinfut>>
    where 'life0: 'pinfut, Self: 'pinfut
    {
        Box::pin(async move {
            if let ::core::option::Option::Some(__ret) = ::core::option::Option::None::<<Self as Futures>::Fut> {
                #[allow(unreachable_code)]
                return __ret;
            }
            let __self = self;
            let __ret: <Self as Futures>::Fut = { make() };
            #[allow(unreachable_code)]
            __ret
        })
    }

    #[allow(clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn inferred<'life0, 'pinfut>(&'life0 self)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = impl Iterator<Item = u8> + Send> + ::core::marker::Send + 'pinfut>>
    where 'life0: 'pinfut, Self: 'pinfut
    {
        Box::pin(async move {
            if let ::core::option::Option::Some(__ret) = ::core::option::Option::None::<_> {
                #[allow(unreachable_code)]
                return __ret;
            }
            let __self = self;
            let __ret: _ = { 0..1 };
            #[allow(unreachable_code)]
            __ret
        })
    }

    type Fut = impl Future<Output = u8>;

    #[doc = "a"]
    #[inline]
    #[allow(clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn declared<'life0, 'pinfut>(&'life0 self)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + ::core::marker::Send + 'pinfut>>
    where 'life0: 'pinfut, Self: 'pinfut;

    fn plain(&self);
}
