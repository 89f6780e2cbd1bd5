/* Whether this translation unit is built with the address sanitizer, for C
 * and C++ alike: VOK_ADDRESS_SANITIZER is defined to 1 under gcc's and
 * clang's sanitizer, and the sanitizer's interface (poisoning, its
 * allocator's queries) is then included. Code that keeps memory of its own
 * poisons what it holds back, so that a stale pointer into it is reported. */
#ifndef VOK_ADDRESS_SANITIZER_H
#define VOK_ADDRESS_SANITIZER_H

#if defined(__SANITIZE_ADDRESS__)
#define VOK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOK_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef VOK_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

#endif
