// Decoding of the geometry lumps into Geometry, element by element.
#include <cstring>

#include "bsptools/bsp.h"
#include "bsptools/byte_reader.h"
#include "bsptools/geometry_validate.h"
#include "bsptools/reason.h"

namespace bsp {

namespace {

// Takes the cursor by reference so the caller's next read continues after these 12 bytes; the
// Decode functions below take theirs by value, each working on its own copy.
Vec3 ReadVec3(ByteCursor& c) {
  Vec3 v;
  for (float& x : v) x = c.F32();
  return v;
}

Plane DecodePlane(ByteCursor c) {
  Plane p;
  p.normal = ReadVec3(c);
  p.dist = c.F32();
  p.type = c.I32();
  return p;
}

Vec3 DecodeVertex(ByteCursor c) { return ReadVec3(c); }

// Fields are read in stored order, since each read starts where the last one ended. The widths sum
// to 4 + 2*2 + 3*2 + 3*2 + 2 + 2 = 24 bytes, the element size listed for nodes.
Node DecodeNode(ByteCursor c) {
  Node n;
  n.planenum = c.I32();
  for (int16_t& child : n.children) child = c.I16();
  for (int16_t& x : n.mins) x = c.I16();
  for (int16_t& x : n.maxs) x = c.I16();
  n.firstface = c.U16();
  n.numfaces = c.U16();
  return n;
}

ClipNode DecodeClipNode(ByteCursor c) {
  ClipNode n;
  n.planenum = c.I32();
  for (int16_t& child : n.children) child = c.I16();
  return n;
}

Leaf DecodeLeaf(ByteCursor c) {
  Leaf l;
  l.contents = c.I32();
  l.visofs = c.I32();
  for (int16_t& x : l.mins) x = c.I16();
  for (int16_t& x : l.maxs) x = c.I16();
  l.firstmarksurface = c.U16();
  l.nummarksurfaces = c.U16();
  for (uint8_t& a : l.ambient) a = c.U8();
  return l;
}

Model DecodeModel(ByteCursor c) {
  Model m;
  m.mins = ReadVec3(c);
  m.maxs = ReadVec3(c);
  m.origin = ReadVec3(c);
  for (int32_t& h : m.headnode) h = c.I32();
  m.visleafs = c.I32();
  m.firstface = c.I32();
  m.numfaces = c.I32();
  return m;
}

Face DecodeFace(ByteCursor c) {
  Face f;
  f.planenum = c.U16();
  f.side = c.U16();
  f.firstedge = c.I32();
  f.numedges = c.U16();
  f.texinfo = c.U16();
  for (uint8_t& s : f.styles) s = c.U8();
  f.lightofs = c.I32();
  return f;
}

Edge DecodeEdge(ByteCursor c) {
  Edge e;
  e.v[0] = c.U16();
  e.v[1] = c.U16();
  return e;
}

// The sign is kept: validation uses the magnitude as the edge index, so -7 and 7 both name edge 7.
int32_t DecodeSurfedge(ByteCursor c) { return c.I32(); }

// Expects a header that ReadHeader accepted, which keeps offset and length inside the file, and a
// known lump index, because LumpElementSize gives 0 for others and the remainder would divide by
// zero. For planes, 60 bytes give 3 elements, 70 bytes fail, and 0 bytes give an empty vector.
template <typename T>
bool DecodeLump(const uint8_t* data, const Header& h, int lump, T (*decode)(ByteCursor), std::vector<T>* out,
                std::string* error) {
  const LumpEntry& entry = h.lumps[lump];
  const int element = LumpElementSize(lump);
  if (entry.length % element != 0)
    return Fail(error, "lump %d (%s) is %d bytes, not a multiple of its %d-byte element", lump, LumpName(lump),
                entry.length, element);
  const int count = entry.length / element;
  out->clear();
  out->reserve(static_cast<size_t>(count));
  const uint8_t* base = data + entry.offset;
  // Each element gets a fresh cursor at its own multiple of the size, so plane 2 starts at base +
  // 40 however much the decoder read before it.
  for (int i = 0; i < count; ++i) out->push_back(decode(ByteCursor{base + static_cast<size_t>(i) * element}));
  return true;
}

// Ends the text at the first NUL, or at the lump's full length when there is none, so an
// unterminated lump is not read past its end.
std::string EntityText(const uint8_t* data, const LumpEntry& lump) {
  const char* text = reinterpret_cast<const char*>(data + lump.offset);
  const size_t length = static_cast<size_t>(lump.length);
  const void* nul = std::memchr(text, '\0', length);
  return std::string(text, nul ? static_cast<const char*>(nul) - text : length);
}

}  // namespace

// Everything is built in a local Geometry and moved out at the end, so a failure at any step
// leaves *out as it was.
bool LoadGeometry(const uint8_t* data, size_t size, Geometry* out, std::string* error) {
  Geometry g;
  if (!ReadHeader(data, size, &g.header, error)) return false;
  const Header& h = g.header;
  if (!DecodeLump(data, h, kPlanes, DecodePlane, &g.planes, error)) return false;
  if (!DecodeLump(data, h, kVertexes, DecodeVertex, &g.vertexes, error)) return false;
  if (!DecodeLump(data, h, kNodes, DecodeNode, &g.nodes, error)) return false;
  if (!DecodeLump(data, h, kClipnodes, DecodeClipNode, &g.clipnodes, error)) return false;
  if (!DecodeLump(data, h, kLeafs, DecodeLeaf, &g.leafs, error)) return false;
  if (!DecodeLump(data, h, kModels, DecodeModel, &g.models, error)) return false;
  if (!DecodeLump(data, h, kFaces, DecodeFace, &g.faces, error)) return false;
  if (!DecodeLump(data, h, kEdges, DecodeEdge, &g.edges, error)) return false;
  if (!DecodeLump(data, h, kSurfedges, DecodeSurfedge, &g.surfedges, error)) return false;
  g.entities = EntityText(data, h.lumps[kEntities]);
  // Runs last because the checks compare arrays with each other, such as node children against
  // leafs; the decoders themselves accept any index.
  if (!ValidateGeometry(g, error)) return false;
  *out = std::move(g);
  return true;
}

}  // namespace bsp
