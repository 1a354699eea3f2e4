#[stable(feature = "rust1", since = "1.0.0")]
impl<T: ?Sized> !DerefMut {}
