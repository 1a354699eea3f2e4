// Checks of the syntax layer's own contracts (the grammar's use of groups
// and markers, typed views of their own kind), compiled into the CMake test
// builds only (PINFUT_TESTS defines PINFUT_SYNTAX_CHECKS): there a breach
// aborts with its reason, for the unit tests, the fuzzers and the sanitizer
// runs to catch. The macro's engine, which build.rs compiles, has none of
// them and keeps no assertion.
#ifndef PINFUT_SYNTAX_CHECKS_H_
#define PINFUT_SYNTAX_CHECKS_H_

namespace pinfut {

#if defined(PINFUT_SYNTAX_CHECKS)
[[noreturn]] void syntax_check_failed(const char* what);
#define PINFUT_SYNTAX_CHECK(condition, what) ((condition) ? void() : ::pinfut::syntax_check_failed(what))
#else
#define PINFUT_SYNTAX_CHECK(condition, what) ((void)0)
#endif

}  // namespace pinfut

#endif  // PINFUT_SYNTAX_CHECKS_H_
