// A file's bytes mapped read-only: the fill reads a whole map without
// copying it, and writes its lumps straight from the mapping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace mapinspect {

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // false with a one-line reason naming the path; an empty file maps to no
  // bytes and succeeds.
  bool Open(const std::string& path, std::string* error);

  const uint8_t* Data() const { return data_; }
  size_t Size() const { return size_; }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  void* mapping_ = nullptr;
};

}  // namespace mapinspect
