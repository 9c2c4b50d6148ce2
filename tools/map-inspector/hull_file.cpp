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
  bool Read(int64_t offset, size_t length, uint8_t* bytes) const {
    size_t done = 0;
    while (done < length) {
      const ssize_t got = pread(fd_, bytes + done, length - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      done += static_cast<size_t>(got);
    }
    return true;
  }

 private:
  int fd_;
};

static_assert(sizeof(bsp::Plane) == 20 && sizeof(bsp::ClipNode) == 8 && sizeof(bsp::Model) == 64,
              "each element decodes where it was read");

// Each field is read from the file's bytes before it is written over them,
// and written alone: no temporary to copy.
void DecodeVec3(const uint8_t* p, bsp::Vec3* v) {
  for (int k = 0; k < 3; ++k) (*v)[k] = bsp::LoadF32(p + 4 * k);
}

void DecodePlane(const uint8_t* p, bsp::Plane* plane) {
  DecodeVec3(p, &plane->normal);
  plane->dist = bsp::LoadF32(p + 12);
  plane->type = bsp::LoadI32(p + 16);
}

void DecodeClipNode(const uint8_t* p, bsp::ClipNode* node) {
  node->planenum = bsp::LoadI32(p);
  node->children[0] = bsp::LoadI16(p + 4);
  node->children[1] = bsp::LoadI16(p + 6);
}

void DecodeModel(const uint8_t* p, bsp::Model* model) {
  DecodeVec3(p, &model->mins);
  DecodeVec3(p + 12, &model->maxs);
  DecodeVec3(p + 24, &model->origin);
  for (int k = 0; k < 4; ++k) model->headnode[k] = bsp::LoadI32(p + 36 + 4 * k);
  model->visleafs = bsp::LoadI32(p + 52);
  model->firstface = bsp::LoadI32(p + 56);
  model->numfaces = bsp::LoadI32(p + 60);
}

// Why a read failed: the file itself (no reason) or its content (*reason).
enum class Fault { None, File, Content };

// Reads the lump's bytes into the array's own storage and decodes each
// element where it lies: the file's element and T have the same size.
template <typename T>
Fault ReadLump(const MapFile& file, const bsp::Header& h, int lump, void (*decode)(const uint8_t*, T*),
               std::vector<T>* out, std::string* reason) {
  const bsp::LumpEntry& entry = h.lumps[lump];
  const int element = bsp::LumpElementSize(lump);
  if (entry.length % element != 0) {
    bsp::Fail(reason, "lump %d (%s) is %d bytes, not a multiple of its %d-byte element", lump, bsp::LumpName(lump),
              entry.length, element);
    return Fault::Content;
  }
  out->resize(static_cast<size_t>(entry.length / element));
  uint8_t* bytes = reinterpret_cast<uint8_t*>(out->data());
  if (!file.Read(entry.offset, static_cast<size_t>(entry.length), bytes)) return Fault::File;
  for (size_t i = 0; i < out->size(); ++i) decode(bytes + i * element, &(*out)[i]);
  return Fault::None;
}

// A negative index wraps to a huge one: one comparison, no branch.
bool InRange(int64_t index, size_t count) { return static_cast<uint64_t>(index) < count; }

// A clipnode child: contents (< 0) or a clipnode.
bool ChildInRange(int16_t child, size_t count) { return child < static_cast<int64_t>(count); }

bool ClipnodeSound(const bsp::ClipNode& n, const bsp::Geometry& g) {
  // Bitwise: the children's signs follow no pattern a branch could guess.
  return InRange(n.planenum, g.planes.size()) & ChildInRange(n.children[0], g.clipnodes.size()) &
         ChildInRange(n.children[1], g.clipnodes.size());
}

bool ReportClipnode(const bsp::Geometry& g, size_t i, std::string* reason) {
  const bsp::ClipNode& n = g.clipnodes[i];
  if (!InRange(n.planenum, g.planes.size()))
    return bsp::Fail(reason, "clipnode %zu uses plane %d of %zu", i, n.planenum, g.planes.size());
  const int side = ChildInRange(n.children[0], g.clipnodes.size()) ? 1 : 0;
  return bsp::Fail(reason, "clipnode %zu child %d points at clipnode %d of %zu", i, side, n.children[side],
                   g.clipnodes.size());
}

// The clip-hull heads of one model (< 0: the whole hull is that contents).
// A map without any clipnodes has no clip hulls to point into; its traces
// read solid.
bool CheckHeads(const bsp::Geometry& g, int model, std::string* reason) {
  for (int hull = 1; hull < bsp::kHullCount && !g.clipnodes.empty(); ++hull) {
    const int32_t head = g.models[static_cast<size_t>(model)].headnode[hull];
    if (head >= 0 && !InRange(head, g.clipnodes.size()))
      return bsp::Fail(reason, "model %d hull %d head clipnode %d of %zu", model, hull, head, g.clipnodes.size());
  }
  return true;
}

// The references a trace of the world's clip hulls follows; a broken one
// would read as solid, so it is reported instead of a stuck spot.
bool CheckClipHulls(const bsp::Geometry& g, std::string* reason) {
  if (g.models.empty()) return bsp::Fail(reason, "no models (the world is missing)");
  bool sound = true;
  for (const bsp::ClipNode& n : g.clipnodes) sound &= ClipnodeSound(n, g);
  if (!sound)
    for (size_t i = 0; i < g.clipnodes.size(); ++i)
      if (!ClipnodeSound(g.clipnodes[i], g)) return ReportClipnode(g, i, reason);
  return CheckHeads(g, 0, reason);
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

bool CheckBrushHulls(const std::string& path, const bsp::Geometry& g, const std::vector<bsp::SolidBrush>& brushes,
                     std::string* error) {
  std::string reason;
  for (const bsp::SolidBrush& b : brushes)
    if (!CheckHeads(g, b.model, &reason)) return Damaged(path, reason, error);
  return true;
}

bool ReadHullFile(const std::string& path, bsp::Geometry* out, std::string* error) {
  const MapFile file(path);
  if (!file.IsOpen()) return bsp::Fail(error, "cannot open %s: %s", path.c_str(), std::strerror(errno));
  size_t size = 0;
  if (!file.Size(&size)) return CannotRead(path, error);
  if (size == 0) {
    *error = path + ": empty file, not a map";
    return false;
  }
  uint8_t header[bsp::kHeaderSize];
  if (!file.Read(0, size < sizeof header ? size : sizeof header, header)) return CannotRead(path, error);
  bsp::Geometry& g = *out;
  std::string reason;
  // The header reader looks at the header's own bytes only and measures the
  // lumps against the file's size.
  if (!bsp::ReadHeader(header, size, &g.header, &reason)) {
    *error = path + ": not a BSP version 30 map: " + reason;
    return false;
  }
  Fault fault = ReadLump(file, g.header, bsp::kPlanes, DecodePlane, &g.planes, &reason);
  if (fault == Fault::None) fault = ReadLump(file, g.header, bsp::kClipnodes, DecodeClipNode, &g.clipnodes, &reason);
  if (fault == Fault::None) fault = ReadLump(file, g.header, bsp::kModels, DecodeModel, &g.models, &reason);
  if (fault == Fault::File) return CannotRead(path, error);
  if (fault == Fault::Content) return Damaged(path, reason, error);
  if (!CheckClipHulls(g, &reason)) return Damaged(path, reason, error);
  const bsp::LumpEntry& text = g.header.lumps[bsp::kEntities];
  g.entities.resize(static_cast<size_t>(text.length));
  if (!file.Read(text.offset, g.entities.size(), reinterpret_cast<uint8_t*>(&g.entities[0])))
    return CannotRead(path, error);
  // The text ends at its first NUL, as the game reads it.
  g.entities.resize(std::strlen(g.entities.c_str()));
  return true;
}

}  // namespace mapinspect
