#include "platform/core/HeapPolicy.h"

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void KeepFreedMemory() {
  static std::once_flag once;
  std::call_once(once, [] {
#if defined(__GLIBC__)
    // Blocks up to 32 MiB come from the heap rather than their own mapping, and up to 64 MiB
    // free at the heap's top stays there: more than a large song's notes and tiles together.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    // Threads share two heaps instead of one each: every song import starts new rendering
    // threads, and heaps of their own kept what they had freed, so ten imports in one session
    // held 1.4 GB (with two heaps, 165 MB, and no slower).
    mallopt(M_ARENA_MAX, 2);
#endif
  });
}

void ReturnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace platform
