#pragma once
// ZE_ADDRESS_SANITIZER is 1 in a program built with AddressSanitizer: g++ names it with a
// macro, clang through __has_feature. HeapInUse counts the heap through whichever allocator runs.

#if defined(__SANITIZE_ADDRESS__)
#define ZE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZE_ADDRESS_SANITIZER 1
#endif
#endif

#if ZE_ADDRESS_SANITIZER
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

// Bytes of the heap in use by the program now.
inline long long HeapInUse(void)
{
#if ZE_ADDRESS_SANITIZER
  return (long long)__sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 mi = mallinfo2();
  return (long long)(mi.uordblks + mi.hblkhd);
#endif
}
