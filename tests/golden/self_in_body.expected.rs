impl Body for S {
    #[allow(clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn all<'life0, 'pinfut>(&'life0 self)
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = u8> + ::core::marker::Send + 'pinfut>>
    where 'life0: 'pinfut, Self: 'pinfut
    {
        Box::pin(async move {
            if let ::core::option::Option::Some(__ret) = ::core::option::Option::None::<u8> {
                #[allow(unreachable_code)]
                return __ret;
            }
            let __self = self;
            let __ret: u8 = {
                println!("{}", __self.x);
                macro_rules! get {
                    () => { __self.x };
                }
                macro_rules! def {
                    () => { fn f(&self) {} };
                }
                let f = |v: u8| v + __self.y;
                fn nested(&self) -> u8 { self.z }
                m!(fn g(&self) {} self.x);
                match __self.k { Self::A => 1, _ => self::other(__self) }
            };
            #[allow(unreachable_code)]
            __ret
        })
    }
}
