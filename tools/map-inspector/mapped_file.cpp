/*
 * Maps a regular file into memory for reading and holds the mapping until the object is destroyed,
 * so pointers from Data must not outlive it.
 */
#include "mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mapinspect {

MappedFile::~MappedFile() {
  if (mapping_ != nullptr) munmap(mapping_, size_);
}

bool MappedFile::Open(const std::string& path, std::string* error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // mmap rejects a length of zero, so an empty file skips it and succeeds with a null Data and
  // Size 0.
  if (ok && st.st_size > 0) {
    size_ = static_cast<size_t>(st.st_size);
    // Populated at once: every page is read anyway.
    void* p = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ok = p != MAP_FAILED;
    if (ok) {
      mapping_ = p;
      data_ = static_cast<const uint8_t*>(p);
    } else {
      size_ = 0;
    }
  }
  // The mapping stays valid after its descriptor is closed.
  close(fd);
  if (!ok) *error = "cannot read " + path;
  return ok;
}

}  // namespace mapinspect
