// Items written by `macro_rules!`: the compiler hands interpolated
// fragments to the attribute inside invisible groups, which must read as
// the tokens they hold.
use pinfut::pinfut;

macro_rules! service {
    (
        $(#[$meta:meta])*
        $vis:vis trait $name:ident<$lt:lifetime> {
            async fn $method:ident(&self, $arg:ident: &$arg_lt:lifetime str) -> $ret:ty;
        }
        impl for $ty:ty $body:block
    ) => {
        #[pinfut]
        $(#[$meta])*
        $vis trait $name<$lt> {
            async fn $method(&self, $arg: &$arg_lt str) -> $ret;
        }

        #[pinfut]
        impl<$lt> $name<$lt> for $ty {
            async fn $method(&self, $arg: &$arg_lt str) -> $ret $body
        }
    };
}

macro_rules! implement {
    ($trait:path, $ty:ty) => {
        #[pinfut]
        impl $trait for $ty {
            async fn id(&self) -> u8 {
                7
            }
        }
    };
}

service! {
    /// Forwarded documentation.
    #[must_use]
    pub trait Lookup<'a> {
        async fn find(&self, key: &'a str) -> Option<&'a str>;
    }
    impl for Table { key.strip_prefix("k") }
}

struct Table;

#[pinfut]
trait Id {
    async fn id(&self) -> u8;
}

implement!(Id, Table);

fn main() {
    futures::executor::block_on(async {
        assert_eq!(Table.find("key").await, Some("ey"));
        assert_eq!(Table.id().await, 7);
    });
}
