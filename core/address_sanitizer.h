#pragma once

// ZELVO_ADDRESS_SANITIZER is defined when the address sanitizer is built in (GCC or Clang):
// it reserves terabytes of address space, so address-space limits cannot apply there.
#if defined(__SANITIZE_ADDRESS__)
#define ZELVO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELVO_ADDRESS_SANITIZER 1
#endif
#endif
