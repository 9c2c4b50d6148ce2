#include "hull_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "bsptools/byte_reader.h"
#include "bsptools/reason.h"

namespace mapinspect {

namespace {

// Reads byte ranges at their offsets, so the lumps between are never read.
class MapFile {
 public:
  explicit MapFile(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~MapFile() {
    if (fd_ >= 0) close(fd_);
  }
  MapFile(const MapFile&) = delete;
  MapFile& operator=(const MapFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }

  bool Size(size_t* size) const {
    struct stat st;
    if (fstat(fd_, &st) != 0 || st.st_size < 0) return false;
    *size = static_cast<size_t>(st.st_size);
    return true;
  }

  // false when the range cannot be read whole (an error, or the file shrank).
  bool Read(int64_t offset, size_t length, std::vector<uint8_t>* bytes) const {
    bytes->resize(length);
    size_t done = 0;
    while (done < length) {
      const ssize_t got = pread(fd_, bytes->data() + done, length - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      done += static_cast<size_t>(got);
    }
    return true;
  }

 private:
  int fd_;
};

bsp::Vec3 ReadVec3(bsp::ByteCursor& c) {
  bsp::Vec3 v;
  for (float& x : v) x = c.F32();
  return v;
}

bsp::Plane DecodePlane(bsp::ByteCursor c) {
  bsp::Plane p;
  p.normal = ReadVec3(c);
  p.dist = c.F32();
  p.type = c.I32();
  return p;
}

bsp::ClipNode DecodeClipNode(bsp::ByteCursor c) {
  bsp::ClipNode n;
  n.planenum = c.I32();
  for (int16_t& child : n.children) child = c.I16();
  return n;
}

bsp::Model DecodeModel(bsp::ByteCursor c) {
  bsp::Model m;
  m.mins = ReadVec3(c);
  m.maxs = ReadVec3(c);
  m.origin = ReadVec3(c);
  for (int32_t& h : m.headnode) h = c.I32();
  m.visleafs = c.I32();
  m.firstface = c.I32();
  m.numfaces = c.I32();
  return m;
}

// Why a read failed: the file itself (no reason) or its content (*reason).
enum class Fault { None, File, Content };

template <typename T>
Fault ReadLump(const MapFile& file, const bsp::Header& h, int lump, T (*decode)(bsp::ByteCursor),
               std::vector<T>* out, std::vector<uint8_t>* scratch, std::string* reason) {
  const bsp::LumpEntry& entry = h.lumps[lump];
  const int element = bsp::LumpElementSize(lump);
  if (entry.length % element != 0) {
    bsp::Fail(reason, "lump %d (%s) is %d bytes, not a multiple of its %d-byte element", lump, bsp::LumpName(lump),
              entry.length, element);
    return Fault::Content;
  }
  if (!file.Read(entry.offset, static_cast<size_t>(entry.length), scratch)) return Fault::File;
  const size_t count = static_cast<size_t>(entry.length / element);
  out->resize(count);
  for (size_t i = 0; i < count; ++i) (*out)[i] = decode(bsp::ByteCursor{scratch->data() + i * element});
  return Fault::None;
}

bool InRange(int64_t index, size_t count) { return index >= 0 && static_cast<uint64_t>(index) < count; }

// The references a trace of the world's clip hulls follows; a broken one
// would read as solid, so it is reported instead of a stuck spot.
bool CheckClipHulls(const bsp::Geometry& g, std::string* reason) {
  if (g.models.empty()) return bsp::Fail(reason, "no models (the world is missing)");
  for (size_t i = 0; i < g.clipnodes.size(); ++i) {
    const bsp::ClipNode& n = g.clipnodes[i];
    if (!InRange(n.planenum, g.planes.size()))
      return bsp::Fail(reason, "clipnode %zu uses plane %d of %zu", i, n.planenum, g.planes.size());
    for (int side = 0; side < 2; ++side)
      if (n.children[side] >= 0 && !InRange(n.children[side], g.clipnodes.size()))
        return bsp::Fail(reason, "clipnode %zu child %d points at clipnode %d of %zu", i, side, n.children[side],
                         g.clipnodes.size());
  }
  for (int hull = 1; hull < bsp::kHullCount && !g.clipnodes.empty(); ++hull) {
    const int32_t head = g.models[0].headnode[hull];
    if (head >= 0 && !InRange(head, g.clipnodes.size()))
      return bsp::Fail(reason, "model 0 hull %d head clipnode %d of %zu", hull, head, g.clipnodes.size());
  }
  return true;
}

bool CannotRead(const std::string& path, std::string* error) {
  *error = "cannot read " + path;
  return false;
}

bool Damaged(const std::string& path, const std::string& reason, std::string* error) {
  *error = path + ": damaged map data: " + reason;
  return false;
}

}  // namespace

bool ReadHullFile(const std::string& path, bsp::Geometry* out, std::string* error) {
  const MapFile file(path);
  if (!file.IsOpen()) return bsp::Fail(error, "cannot open %s: %s", path.c_str(), std::strerror(errno));
  size_t size = 0;
  std::vector<uint8_t> bytes;
  if (!file.Size(&size)) return CannotRead(path, error);
  if (size == 0) {
    *error = path + ": empty file, not a map";
    return false;
  }
  if (!file.Read(0, size < bsp::kHeaderSize ? size : bsp::kHeaderSize, &bytes)) return CannotRead(path, error);
  bsp::Geometry g;
  std::string reason;
  // The header reader looks at the header's own bytes only and measures the
  // lumps against the file's size.
  if (!bsp::ReadHeader(bytes.data(), size, &g.header, &reason)) {
    *error = path + ": not a BSP version 30 map: " + reason;
    return false;
  }
  Fault fault = ReadLump(file, g.header, bsp::kPlanes, DecodePlane, &g.planes, &bytes, &reason);
  if (fault == Fault::None)
    fault = ReadLump(file, g.header, bsp::kClipnodes, DecodeClipNode, &g.clipnodes, &bytes, &reason);
  if (fault == Fault::None) fault = ReadLump(file, g.header, bsp::kModels, DecodeModel, &g.models, &bytes, &reason);
  if (fault == Fault::File) return CannotRead(path, error);
  if (fault == Fault::Content) return Damaged(path, reason, error);
  if (!CheckClipHulls(g, &reason)) return Damaged(path, reason, error);
  const bsp::LumpEntry& text = g.header.lumps[bsp::kEntities];
  if (!file.Read(text.offset, static_cast<size_t>(text.length), &bytes)) return CannotRead(path, error);
  const void* nul = bytes.empty() ? nullptr : std::memchr(bytes.data(), '\0', bytes.size());
  const size_t length = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - bytes.data()) : bytes.size();
  g.entities.assign(reinterpret_cast<const char*>(bytes.data()), length);
  *out = std::move(g);
  return true;
}

}  // namespace mapinspect
