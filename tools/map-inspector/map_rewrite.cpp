/*
 * Rewrites a map with a new entity text and puts files in place whole. WriteWithEntityLump has
 * Layout list the new file as pointers into the original's bytes, the text and a fresh directory;
 * WriteFileWhole sends such a list to a temporary file and renames it over the target. No lump is
 * copied in memory, so what the pieces point at must live until the write ends.
 */
#include "map_rewrite.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace mapinspect {

namespace {

void PutInt32(uint8_t* at, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (int k = 0; k < 4; ++k) at[k] = static_cast<uint8_t>(v >> (8 * k));
}

// The new file as pieces of memory in file order: its directory, then each
// lump from the original's bytes (the entity lump from the new text), with
// zeros up to each lump's 4-byte boundary.
class Layout {
 public:
  Layout(const uint8_t* map, const bsp::Header& header, const std::string& text) {
    static_assert(sizeof directory_ == bsp::kHeaderSize, "the directory is the file's header");
    int order[bsp::kLumpCount];
    for (int i = 0; i < bsp::kLumpCount; ++i) order[i] = i;
    // Keeps the original's file order; lumps with equal offsets stay in index order.
    std::stable_sort(order, order + bsp::kLumpCount,
                     [&](int a, int b) { return header.lumps[a].offset < header.lumps[b].offset; });
    std::memset(directory_, 0, sizeof directory_);
    PutInt32(directory_, header.version);
    // Queued while unfinished: the piece holds an address, so entries filled in below still reach
    // the file. It also makes size_ count from the file's start.
    Add(directory_, sizeof directory_);
    for (int k = 0; k < bsp::kLumpCount; ++k) {
      const int i = order[k];
      // A size_ of 125 gets 3 zeros and 128 gets none; the outer % 4 turns 4 into 0.
      Add(kZeros, (4 - size_ % 4) % 4);
      const size_t offset = size_;
      if (i == bsp::kEntities)
        Add(reinterpret_cast<const uint8_t*>(text.c_str()), text.size() + 1);   // with its NUL
      else
        Add(map + header.lumps[i].offset, static_cast<size_t>(header.lumps[i].length));
      // Slot i, not k: entries stay in lump-number order however the data lies. Lump 2's go to
      // bytes 20 and 24.
      PutInt32(directory_ + 4 + 8 * i, static_cast<int32_t>(offset));
      PutInt32(directory_ + 8 + 8 * i, static_cast<int32_t>(size_ - offset));
    }
  }

  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;

  const std::vector<iovec>& Pieces() const { return pieces_; }

 private:
  static constexpr uint8_t kZeros[4] = {0, 0, 0, 0};

  void Add(const uint8_t* bytes, size_t length) {
    if (length == 0) return;
    pieces_.push_back(iovec{const_cast<uint8_t*>(bytes), length});
    size_ += length;
  }

  uint8_t directory_[bsp::kHeaderSize];
  std::vector<iovec> pieces_;
  size_t size_ = 0;
};

// Writes every piece; false on a write error.
bool WritePieces(int fd, std::vector<iovec> left) {
  size_t first = 0;
  while (first < left.size()) {
    const int count = static_cast<int>(std::min<size_t>(left.size() - first, IOV_MAX));
    ssize_t n = writev(fd, left.data() + first, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // Skip what went out, the last piece perhaps in part.
    while (first < left.size() && static_cast<size_t>(n) >= left[first].iov_len) n -= left[first++].iov_len;
    // With pieces of 124 and 50 bytes, n = 130 leaves 6: the second resumes at byte 6 with 44 to
    // go.
    if (first < left.size()) {
      left[first].iov_base = static_cast<uint8_t*>(left[first].iov_base) + n;
      left[first].iov_len -= static_cast<size_t>(n);
    }
  }
  return true;
}

bool Fail(std::string* error, const std::string& what, const std::string& path, int why) {
  *error = "cannot " + what + " " + path + ": " + std::strerror(why);
  return false;
}

// The permissions a file created with open() would get.
mode_t NewFileMode() {
  // umask can only be read by setting it, hence the second call. A mask of 022 gives 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool WriteWithEntityLump(const std::string& path, const uint8_t* map, const bsp::Header& header,
                         const std::string& text, std::string* error) {
  const Layout layout(map, header, text);
  return WriteFileWhole(path, layout.Pieces(), error);
}

bool WriteFileWhole(const std::string& path, const std::vector<iovec>& pieces, std::string* error) {
  std::vector<char> name(path.begin(), path.end());
  const char suffix[] = ".XXXXXX";
  name.insert(name.end(), suffix, suffix + sizeof suffix);
  const int fd = mkstemp(name.data());
  if (fd < 0) return Fail(error, "create a file beside", path, errno);
  const std::string temporary = name.data();
  // mkstemp makes the file private to its owner, hence fchmod. fsync comes before the rename, so
  // that path is not switched to data still unwritten.
  const bool written = fchmod(fd, NewFileMode()) == 0 && WritePieces(fd, pieces) && fsync(fd) == 0;
  // Saved at once, because close and unlink may change errno.
  const int writeError = errno;
  const bool closed = close(fd) == 0;
  const int closeError = errno;
  if (!written || !closed) {
    unlink(temporary.c_str());
    return Fail(error, "write", temporary, written ? closeError : writeError);
  }
  // Replaces path in one step; a failure before this leaves an existing file there untouched.
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    const int failed = errno;
    unlink(temporary.c_str());
    return Fail(error, "write", path, failed);
  }
  return true;
}

// Compares device and inode, so links and different spellings match; a path that does not exist
// yet matches nothing.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace mapinspect
