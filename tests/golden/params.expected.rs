impl Params for S {
    #[allow(clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn patterns<'life0, 'pinfut>(&'life0 self, mut __arg1: (u8, u8), __arg2: u8, c: u8, d: String)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + ::core::marker::Send + 'pinfut>>
    where 'life0: 'pinfut, Self: 'pinfut
    {
        Box::pin(async move {
            let __self = self;
            let __arg1 = __arg1;
            let (a, mut b) = __arg1;
            let __arg2 = __arg2;
            let mut c = c;
            let d = d;
            let ref d = d;
            let _: () = {};
        })
    }

    #[allow(clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn references<'life0, 'life1, 'life2, 'pinfut>(&'life0 self, &(a, b): &'life1 (u8, u8), mut x: &'life2 mut u8)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + ::core::marker::Send + 'pinfut>>
    where 'life0: 'pinfut, 'life1: 'pinfut, 'life2: 'pinfut, Self: 'pinfut
    {
        Box::pin(async move { let __self = self; let _: () = {}; })
    }

    #[allow(clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn cfgs<'life0, 'pinfut>(#[cfg(feature = "x")] x: bool, #[allow(unused)] #[cfg(test)] y: bool, #[cfg(test)] s: &'life0 str)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + ::core::marker::Send + 'pinfut>>
    where 'life0: 'pinfut
    {
        Box::pin(async move {
            #[cfg(feature = "x")] let x = x;
            #[cfg(test)] let y = y;
            let _: () = {};
        })
    }

    #[allow(clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn impls<'life0, 'life1, 'life2, 'pinfut>(&'life0 self, a: impl 'pinfut + Display, b: &'life1 (impl 'pinfut + Display), c: &'life2 mut (impl 'pinfut + Iterator<Item = impl 'pinfut + Debug>), d: Box<impl 'pinfut + Fn()>)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + ::core::marker::Send + 'pinfut>>
    where 'life0: 'pinfut, 'life1: 'pinfut, 'life2: 'pinfut, Self: 'pinfut
    {
        Box::pin(async move {
            let __self = self;
            let a = a;
            let d = d;
            let _: () = {};
        })
    }

    #[allow(clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn free<'pinfut>(__arg0: (u8, u8))
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + ::core::marker::Send + 'pinfut>>
    {
        Box::pin(async move {
            let __arg0 = __arg0;
            let (a, b) = __arg0;
            let _: () = {};
        })
    }

    #[allow(clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn bound<'life0, 'pinfut>(v: Vec<u8>, whole: (u8, u8), r: &'life0 u8, mut __arg3: (String, u8))
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + ::core::marker::Send + 'pinfut>>
    where 'life0: 'pinfut
    {
        Box::pin(async move {
            let mut v = v;
            let ref mut v = v;
            let whole = whole;
            let whole @ (a, _) = whole;
            let r = r;
            let ref r = r;
            let mut __arg3 = __arg3;
            let (ref mut x, _) = __arg3;
            let _: () = {};
        })
    }
}
