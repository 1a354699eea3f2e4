//! The one call into the engine.

use std::os::raw::c_int;

#[repr(C)]
struct PinfutBuffer {
    data: *mut u8,
    len: usize,
}

extern "C" {
    fn pinfut_expand(
        args: *const u8,
        args_len: usize,
        item: *const u8,
        item_len: usize,
        out: *mut PinfutBuffer,
    ) -> c_int;
    fn pinfut_free(buffer: PinfutBuffer);
}

/// The engine's answer, released when dropped.
pub struct Output(PinfutBuffer);

impl Output {
    pub fn bytes(&self) -> &[u8] {
        if self.0.data.is_null() {
            return &[];
        }
        // SAFETY: the engine hands out `len` initialised bytes at `data`,
        // owned by this value until `pinfut_free`.
        unsafe { std::slice::from_raw_parts(self.0.data, self.0.len) }
    }
}

impl Drop for Output {
    fn drop(&mut self) {
        let buffer = PinfutBuffer {
            data: self.0.data,
            len: self.0.len,
        };
        // SAFETY: the buffer came from `pinfut_expand` and is freed once.
        unsafe { pinfut_free(buffer) }
    }
}

/// Runs the engine; a nonzero status becomes the engine's message.
pub fn expand(args: &[u8], item: &[u8]) -> Result<Output, String> {
    let mut out = PinfutBuffer {
        data: std::ptr::null_mut(),
        len: 0,
    };
    // SAFETY: both slices are valid for their lengths during the call,
    // `out` is a valid place for the result, and no exception leaves the
    // engine: it is built without them (see build.rs).
    let status = unsafe {
        pinfut_expand(
            args.as_ptr(),
            args.len(),
            item.as_ptr(),
            item.len(),
            &mut out,
        )
    };
    let output = Output(out);
    if status == 0 {
        return Ok(output);
    }
    let message = String::from_utf8_lossy(output.bytes());
    Err(if message.is_empty() {
        format!("engine failed with status {status}")
    } else {
        message.into_owned()
    })
}
