// Whether this test program runs under the address sanitizer, whose own interceptors and
// checks see some faults of a module before the validator can.
#pragma once

namespace kx::test {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SanitizedBuild = true;
#else
constexpr bool SanitizedBuild = false;
#endif
#else
constexpr bool SanitizedBuild = false;
#endif

}  // namespace kx::test
