#pragma once
// ZE_ADDRESS_SANITIZER is 1 in a program built with AddressSanitizer: g++ names it with a
// macro, clang through __has_feature.

#if defined(__SANITIZE_ADDRESS__)
#define ZE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZE_ADDRESS_SANITIZER 1
#endif
#endif
