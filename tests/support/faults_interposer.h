// Interposes the C library's file functions that a save uses, so that a test
// can make the k-th of the plugin's calls fail. The test program defines
// them and exports them dynamically; the dlopen'ed plugin then binds to these
// and they forward to the real ones (dlsym RTLD_NEXT). Only calls made from
// the plugin's code while armed are counted; everyone else's go straight
// through. Include in exactly one file of a test program.
#ifndef TESSARY_TESTS_SUPPORT_FAULTS_INTERPOSER_H
#define TESSARY_TESTS_SUPPORT_FAULTS_INTERPOSER_H

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "simulator/sim.h"

namespace faults {

enum class Call { Open, Write, Seek, Tell, Flush, Sync, Close, Rename, Remove };

inline const char* NameOf(Call c) {
  static const char* const kNames[] = {"fopen", "fwrite", "fseek", "ftell", "fflush", "fsync", "fclose", "rename",
                                       "remove"};
  return kNames[static_cast<int>(c)];
}

struct Plan {
  bool armed = false;
  int failAt = 0;              // 1-based index of the call that fails; 0: none
  std::vector<Call> seen;      // the plugin's calls while armed, in order
  bool injected = false;
};

inline Plan& Current() {
  static Plan plan;
  return plan;
}

// Counts the plugin's calls from now on; the failAt-th fails (0: none).
inline void Arm(int failAt) {
  Current() = Plan();
  Current().armed = true;
  Current().failAt = failAt;
}

inline Plan Disarm() {
  Plan done = Current();
  Current() = Plan();
  return done;
}

// Whether this call, made from returnAddress, is to fail.
inline bool ShouldFail(Call call, void* returnAddress) {
  Plan& p = Current();
  if (!p.armed) return false;
  sim::Server* server = sim::Server::Current();
  if (server == nullptr || !server->Host().Contains(reinterpret_cast<uintptr_t>(returnAddress))) return false;
  p.seen.push_back(call);
  if (static_cast<int>(p.seen.size()) != p.failAt) return false;
  p.injected = true;
  return true;
}

template <typename F>
F Real(const char* name) {
  void* f = dlsym(RTLD_NEXT, name);
  if (f == nullptr) {
    std::fprintf(stderr, "no %s to forward to\n", name);
    std::abort();
  }
  return reinterpret_cast<F>(f);
}

}  // namespace faults

// The interposed functions: each fails the way the real one does when the
// disk is full or gone, leaving errno set.
extern "C" {

FILE* fopen(const char* path, const char* mode) {
  static auto real = faults::Real<FILE* (*)(const char*, const char*)>("fopen");
  if (faults::ShouldFail(faults::Call::Open, __builtin_return_address(0))) {
    errno = ENOSPC;
    return nullptr;
  }
  return real(path, mode);
}

// A short write: half of the elements reach the file.
size_t fwrite(const void* data, size_t size, size_t count, FILE* file) {
  static auto real = faults::Real<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
  if (faults::ShouldFail(faults::Call::Write, __builtin_return_address(0))) {
    size_t written = count > 1 ? real(data, size, count / 2, file) : 0;
    errno = ENOSPC;
    return written;
  }
  return real(data, size, count, file);
}

int fseek(FILE* file, long offset, int whence) {
  static auto real = faults::Real<int (*)(FILE*, long, int)>("fseek");
  if (faults::ShouldFail(faults::Call::Seek, __builtin_return_address(0))) {
    errno = EIO;
    return -1;
  }
  return real(file, offset, whence);
}

long ftell(FILE* file) {
  static auto real = faults::Real<long (*)(FILE*)>("ftell");
  if (faults::ShouldFail(faults::Call::Tell, __builtin_return_address(0))) {
    errno = EIO;
    return -1L;
  }
  return real(file);
}

int fflush(FILE* file) {
  static auto real = faults::Real<int (*)(FILE*)>("fflush");
  if (faults::ShouldFail(faults::Call::Flush, __builtin_return_address(0))) {
    errno = ENOSPC;
    return EOF;
  }
  return real(file);
}

int fsync(int fd) {
  static auto real = faults::Real<int (*)(int)>("fsync");
  if (faults::ShouldFail(faults::Call::Sync, __builtin_return_address(0))) {
    errno = EIO;
    return -1;
  }
  return real(fd);
}

// A close that reports a late write error: the stream is released all the same.
int fclose(FILE* file) {
  static auto real = faults::Real<int (*)(FILE*)>("fclose");
  if (faults::ShouldFail(faults::Call::Close, __builtin_return_address(0))) {
    real(file);
    errno = EIO;
    return EOF;
  }
  return real(file);
}

int rename(const char* from, const char* to) {
  static auto real = faults::Real<int (*)(const char*, const char*)>("rename");
  if (faults::ShouldFail(faults::Call::Rename, __builtin_return_address(0))) {
    errno = EXDEV;
    return -1;
  }
  return real(from, to);
}

int remove(const char* path) {
  static auto real = faults::Real<int (*)(const char*)>("remove");
  if (faults::ShouldFail(faults::Call::Remove, __builtin_return_address(0))) {
    errno = EIO;
    return -1;
  }
  return real(path);
}

}  // extern "C"

#endif
