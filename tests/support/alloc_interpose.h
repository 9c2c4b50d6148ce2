// The test program's allocator, watched for the ledger of alloc_ledger.h.
//
// Without AddressSanitizer the program defines malloc and its kin itself.
// Defined in the executable, they are exported, and the dlopen'ed plugin binds
// to them, as do the C library's own calls from inside fopen or fwrite.
// operator new reaches malloc both in the program's C++ library and in the
// plugin's static copy, so watching malloc watches new. Under
// AddressSanitizer, which owns the allocator, its malloc hook gives the same
// view. fopen is wrapped in both builds, to tell apart what the C library
// allocates while it opens one of the plugin's files.
#ifndef TESSARY_TESTS_SUPPORT_ALLOC_INTERPOSE_H
#define TESSARY_TESTS_SUPPORT_ALLOC_INTERPOSE_H

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "tests/support/alloc_ledger.h"

namespace alloc {
namespace detail {

// Above 0 while the ledger records: what it allocates is its own.
static thread_local int t_Depth = 0;

static ALLOC_WATCH_CODE void Note(size_t bytes) {
  if (!TheLedger().armed || t_Depth > 0) return;
  t_Depth++;
  Record(bytes);
  t_Depth--;
}

using FopenFn = FILE* (*)(const char*, const char*);

static FopenFn g_NextFopen = nullptr;

inline FopenFn NextFopen() {
  if (g_NextFopen == nullptr) g_NextFopen = reinterpret_cast<FopenFn>(dlsym(RTLD_NEXT, "fopen"));
  return g_NextFopen;
}

static ALLOC_WATCH_CODE FILE* OpenFor(uintptr_t caller, const char* path, const char* mode) {
  FopenFn next = NextFopen();
  bool byPlugin = PlaceOf(caller) == Place::Plugin;
  bool& inside = InPluginFileOpen();
  bool was = inside;
  if (byPlugin) inside = true;
  FILE* file = next(path, mode);
  inside = was;
  return file;
}

}  // namespace detail
}  // namespace alloc

extern "C" ALLOC_WATCH_CODE FILE* fopen(const char* path, const char* mode) {
  return alloc::detail::OpenFor(reinterpret_cast<uintptr_t>(__builtin_return_address(0)), path, mode);
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's hook interface (GCC ships no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));

namespace alloc {
namespace detail {

static ALLOC_WATCH_CODE void OnMalloc(const volatile void*, size_t bytes) { Note(bytes); }
static void OnFree(const volatile void*) {}

}  // namespace detail

inline void InstallAllocatorWatch() {
  static bool installed = false;
  if (!installed) installed = __sanitizer_install_malloc_and_free_hooks(detail::OnMalloc, detail::OnFree) != 0;
  detail::NextFopen();
}

}  // namespace alloc

#else

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

ALLOC_WATCH_CODE void* malloc(size_t bytes) noexcept {
  void* p = __libc_malloc(bytes);
  alloc::detail::Note(bytes);
  return p;
}

ALLOC_WATCH_CODE void* calloc(size_t count, size_t size) noexcept {
  void* p = __libc_calloc(count, size);
  alloc::detail::Note(count * size);
  return p;
}

ALLOC_WATCH_CODE void* realloc(void* old, size_t bytes) noexcept {
  void* p = __libc_realloc(old, bytes);
  alloc::detail::Note(bytes);
  return p;
}

ALLOC_WATCH_CODE void* memalign(size_t alignment, size_t bytes) noexcept {
  void* p = __libc_memalign(alignment, bytes);
  alloc::detail::Note(bytes);
  return p;
}

ALLOC_WATCH_CODE void* aligned_alloc(size_t alignment, size_t bytes) noexcept {
  void* p = __libc_memalign(alignment, bytes);
  alloc::detail::Note(bytes);
  return p;
}

ALLOC_WATCH_CODE int posix_memalign(void** out, size_t alignment, size_t bytes) noexcept {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = __libc_memalign(alignment, bytes);
  if (p == nullptr) return ENOMEM;
  *out = p;
  alloc::detail::Note(bytes);
  return 0;
}

void free(void* p) noexcept { __libc_free(p); }
}

namespace alloc {
inline void InstallAllocatorWatch() { detail::NextFopen(); }
}  // namespace alloc

#endif

#endif
