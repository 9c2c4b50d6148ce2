// Reads a fuzz input as a stream of small decisions; past its end every read
// gives zeros, so any input decodes.
#ifndef TESSARY_FUZZ_FUZZ_INPUT_H
#define TESSARY_FUZZ_FUZZ_INPUT_H

#include <cstdint>
#include <cstring>
#include <string>

namespace fuzz {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool Empty() const { return at_ >= size_; }
  size_t Remaining() const { return at_ < size_ ? size_ - at_ : 0; }

  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // Each read in its own statement: operands are evaluated in no fixed order.
  uint16_t U16() {
    uint16_t low = Byte();
    uint16_t high = Byte();
    return (uint16_t)(low | high << 8);
  }
  int16_t S16() { return (int16_t)U16(); }
  uint32_t U32() {
    uint32_t low = U16();
    uint32_t high = U16();
    return low | high << 16;
  }
  bool Bit() { return (Byte() & 1) != 0; }

  // Up to the next NUL (consumed) or the end; at most limit bytes.
  std::string Text(size_t limit = SIZE_MAX) {
    std::string text;
    while (at_ < size_ && data_[at_] != 0 && text.size() < limit) text.push_back((char)data_[at_++]);
    if (at_ < size_ && data_[at_] == 0) at_++;
    return text;
  }

  // A coordinate of a few thousand units with a fraction, as maps use.
  float Coordinate() { return (float)S16() / 8.0f; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace fuzz

#endif
