// Reader for the parts of a BSP version 30 map that the simulated engine and
// the map tools need: the lump directory, the hull geometry and its traces,
// face outlines, the entity text and the map checksum.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bsptools/brush_grid.h"

namespace bsp {

constexpr int kLumpCount = 15;
constexpr int kVersion = 30;
constexpr int kHeaderSize = 4 + 8 * kLumpCount;  // 124

enum LumpIndex { kEntities = 0, kPlanes, kTextures, kVertexes, kVisibility, kNodes, kTexinfo, kFaces,
                 kLighting, kClipnodes, kLeafs, kMarksurfaces, kEdges, kSurfedges, kModels };

// Contents of a point-hull leaf, or of a clip hull's negative child.
enum Contents { kContentsEmpty = -1, kContentsSolid = -2, kContentsWater = -3, kContentsSlime = -4,
                kContentsLava = -5, kContentsSky = -6 };

// Deepest node tree accepted. Real maps stay below a hundred; the cap keeps
// the recursive trace's stack bounded on hostile files.
constexpr int kMaxNodeDepth = 1024;

const char* LumpName(int index);           // "entities", "planes", ...; "?" out of range
int LumpElementSize(int index);            // 1, 20, 1, 12, 1, 24, 40, 20, 1, 8, 28, 2, 4, 4, 64; 0 out of range

struct LumpEntry { int32_t offset; int32_t length; };
struct Header { int32_t version; LumpEntry lumps[kLumpCount]; };

// false with a one-line reason when the file is shorter than the header, is
// not version 30, or a lump has a negative offset/length or runs past the end.
// `error` may be null.
bool ReadHeader(const uint8_t* data, size_t size, Header* out, std::string* error);

using Vec3 = std::array<float, 3>;
struct Plane { Vec3 normal; float dist; int32_t type; };
struct Node { int32_t planenum; int16_t children[2]; int16_t mins[3]; int16_t maxs[3]; uint16_t firstface; uint16_t numfaces; };
struct ClipNode { int32_t planenum; int16_t children[2]; };   // a child < 0 is a contents value, not a leaf
struct Leaf { int32_t contents; int32_t visofs; int16_t mins[3]; int16_t maxs[3]; uint16_t firstmarksurface; uint16_t nummarksurfaces; uint8_t ambient[4]; };
struct Model { Vec3 mins; Vec3 maxs; Vec3 origin; int32_t headnode[4]; int32_t visleafs; int32_t firstface; int32_t numfaces; };
struct Face { uint16_t planenum; uint16_t side; int32_t firstedge; uint16_t numedges; uint16_t texinfo; uint8_t styles[4]; int32_t lightofs; };
struct Edge { uint16_t v[2]; };

struct Geometry {
  Header header;
  std::vector<Plane> planes; std::vector<Vec3> vertexes; std::vector<Node> nodes; std::vector<Leaf> leafs;
  std::vector<ClipNode> clipnodes;
  std::vector<Model> models; std::vector<Face> faces; std::vector<Edge> edges; std::vector<int32_t> surfedges;
  std::string entities;   // entity lump text up to its first NUL (or the whole lump when it has none)
};

// Decodes the header and the lumps above. Refuses (false + one-line reason) a
// lump whose length is not a whole number of elements, a map without models,
// any out-of-range index (node plane/child/faces, clipnode plane/child, face
// plane/surfedges, surfedge edge, edge vertex, model head nodes/faces), a
// model node tree that revisits a node or is deeper than kMaxNodeDepth, and a
// clip hull that loops or is deeper than kMaxNodeDepth. Clip hulls may share
// branches (some compilers merge equal subtrees), and a negative clip head
// node makes the whole hull that contents. `out` is only written on success.
// `error` may be null.
bool LoadGeometry(const uint8_t* data, size_t size, Geometry* out, std::string* error);
bool LoadGeometryFile(const std::string& path, Geometry* out, std::string* error);   // reads the file then LoadGeometry
bool ReadMapFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);

// The world's hulls. The point hull (0) follows `nodes` to `leafs`; the clip
// hulls follow `clipnodes` from the world's headnode[1..3], and their trees
// are already grown by the box they stand for, so a point traced through one
// is that box's centre (an entity's origin).
enum HullIndex {
  kPointHull = 0,
  kStandingHull = 1,   // a standing player: -16 -16 -36 to 16 16 36
  kLargeHull = 2,      // -32 -32 -32 to 32 32 32
  kCrouchingHull = 3,  // a crouching player: -16 -16 -18 to 16 16 18
};
constexpr int kHullCount = 4;

// Line trace of a hull through model 0 (the world). The line stops where it
// first passes from non-solid contents into solid or sky; water, slime and
// lava do not stop it. The end position is pulled 0.03125 units back to the
// near side of the surface. start == end tells whether the hull fits there
// (startSolid and allSolid when it does not).
// Broken references met on the way (hand-built or damaged geometry) read as
// solid, and a walk that loops or runs too deep ends where it got to.
struct TraceHit {
  bool startSolid = false; bool allSolid = false;
  float fraction = 1.0f;   // 1.0 when nothing was hit; 0 when allSolid
  Vec3 endPos{};           // where the line stops (the start when allSolid)
  Vec3 planeNormal{};      // normal of the surface hit, facing the start point; zero when nothing was hit
};
// A hull outside 0..3 is taken as the point hull.
TraceHit TraceHull(const Geometry& g, int hull, const Vec3& start, const Vec3& end);
int HullPointContents(const Geometry& g, int hull, const Vec3& p);   // Contents of a hull; solid when unreadable
TraceHit TraceLine(const Geometry& g, const Vec3& start, const Vec3& end);   // TraceHull of the point hull
int PointContents(const Geometry& g, const Vec3& p);    // Contents of the point hull; solid when unreadable

// The same for model `model` placed at `origin` (a brush entity): its clip
// hull `hull` from its headnode[hull], the point hull from headnode[0]. start
// and end are taken relative to the origin; endPos comes back in world
// coordinates. A model the map lacks reads as solid. Model 0 at 0 0 0 is
// TraceHull / HullPointContents. The model is met as it was built, unturned.
TraceHit TraceModelHull(const Geometry& g, int model, int hull, const Vec3& origin, const Vec3& start,
                        const Vec3& end);
int ModelHullPointContents(const Geometry& g, int model, int hull, const Vec3& origin, const Vec3& p);
// The same for a model turned by `angles` (pitch yaw roll, degrees), as the
// engine clips a SOLID_BSP entity with angles (SV_SingleClipMoveToEntity):
// the line turned into the model's frame, the plane normal turned back,
// endPos taken along the line as given. Zero angles: TraceModelHull.
TraceHit TraceTurnedModelHull(const Geometry& g, int model, int hull, const Vec3& origin, const Vec3& angles,
                              const Vec3& start, const Vec3& end);
// The box the engine makes for an entity that is no brush to it (SV_HullForBox):
// mins..maxs around origin, grown by the hull's box, never turned.
TraceHit TraceBoxHull(const Vec3& mins, const Vec3& maxs, int hull, const Vec3& origin, const Vec3& start,
                      const Vec3& end);

// A brush entity the hulls of players meet: model N ("*N" in its "model"
// key) placed at origin and turned by angles, as the game's spawn left it;
// a box one (the game's SOLID_BBOX, func_pushable) is met as its model's
// bounds around origin, unturned.
struct SolidBrush {
  int model;
  Vec3 origin;
  Vec3 angles{};
  bool box = false;
};
// One such brush: TraceTurnedModelHull, or TraceBoxHull of its model's bounds.
TraceHit TraceBrush(const Geometry& g, const SolidBrush& brush, int hull, const Vec3& start, const Vec3& end);

// The world and the given brushes together, as the engine clips a move: the
// nearest hit wins (smallest fraction, the earlier on a tie, the world
// first; its endPos and planeNormal), startSolid / allSolid when any of them
// starts / stays in solid. A brush whose linked bounds (its model's
// mins/maxs at its origin, for a turned one a cube as far out as they
// reach, a unit wider as the game links them) the hull's box along the line
// cannot touch is not traced.
TraceHit TraceHullAmong(const Geometry& g, int hull, const Vec3& start, const Vec3& end, const SolidBrush* brushes,
                        size_t count);

// Brushes with their linked bounds worked out once, for tracing many lines
// among them: TraceHull gives what TraceHullAmong gives for them.
class BrushSet {
 public:
  BrushSet() = default;
  BrushSet(const Geometry& g, std::vector<SolidBrush> brushes);
  const std::vector<SolidBrush>& Brushes() const { return brushes_; }
  TraceHit TraceHull(const Geometry& g, int hull, const Vec3& start, const Vec3& end) const;

 private:
  std::vector<SolidBrush> brushes_;
  std::vector<float> bounds_;   // six a brush: low x y z, high x y z
  BrushGrid grid_;
};

// Entity text: blocks of "key" "value" pairs in file order (duplicates kept, in order).
struct EntityBlock {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::string Get(std::string_view key) const;   // first value for that key, "" when absent
  bool Has(std::string_view key) const;
};
// Tolerates LF, CR and CRLF line ends, a missing final newline, values
// containing braces, blank lines and NUL padding. Unterminated quotes or
// blocks, a key without a value, or text outside a block end the parse; the
// blocks complete by then are returned.
std::vector<EntityBlock> ParseEntities(std::string_view text);

// The same walk without copying: block by block, the pairs as views into the
// text (for readers that look at a few blocks among thousands).
struct PairView { std::string_view key, value; };
class EntityScan {
 public:
  explicit EntityScan(std::string_view text) : text_(text) {}
  // Moves to the next complete block; false at the end of the blocks.
  bool Next();
  const std::vector<PairView>& Pairs() const { return pairs_; }

 private:
  std::string_view text_;
  size_t at_ = 0;
  std::vector<PairView> pairs_;
};
// The first value for key among pairs; empty when absent.
std::string_view ValueOf(const std::vector<PairView>& pairs, std::string_view key);

// Parses "x y z" (as in "origin"); missing or unreadable numbers are 0.
Vec3 ParseVec3(std::string_view text);

// The index N of a "*N" model reference (decimal digits only), or -1.
int BrushModelIndex(std::string_view model);

// Whether the game's spawn makes an entity of this class, spawnflags and
// "skin" solid for players (SOLID_BSP or SOLID_BBOX), class by class as the
// game library's spawn functions decide: func_wall, func_door unless
// spawnflags 8 or a nonzero skin, func_breakable always, func_rotating
// unless spawnflags 64, ...; never func_illusionary, func_ladder, triggers
// and zones. Class names are case-sensitive.
bool SpawnLeavesSolid(std::string_view classname, int spawnflags, int skin);

// The values of an entity block that the game's spawn of a brush entity
// reads (the first of each key; empty when absent).
struct BrushKeys {
  std::string_view classname, spawnflags, model, origin, angles, angle, skin, lip, distance, height, rotation,
      targetname;
};
BrushKeys BrushKeysOf(const EntityBlock& block);          // views into the block
BrushKeys BrushKeysOf(const std::vector<PairView>& pairs);

// An entity's brush as the game spawns it: a class solid for players with
// "model" "*N", 0 < N < the map's models, at "origin" (0 0 0 when absent or
// not finite), then placed and turned as the class's spawn does: a door,
// func_water or momentary_door with spawnflags 1 (starts open) moved to its
// open position along the direction of its "angles" / "angle" by its
// model's size less 2 and less "lip"; a func_door_rotating with spawnflags 1
// turned by "distance" about its axis (spawnflags 64 z, 128 x, else y; 2
// the other way); a func_plat lowered by "height" (else its height less 8)
// unless it has a "targetname"; classes that keep their angles (rotating,
// pendulum, rotating doors and buttons, tanks, trains, vehicles, ...)
// turned by them, the others not. false when the entity is no solid brush.
bool SolidBrushOf(const BrushKeys& keys, const Geometry& g, SolidBrush* out);
// The solid brush entities of an entity text, block 0 (the world) aside.
std::vector<SolidBrush> SolidBrushes(const std::vector<EntityBlock>& blocks, const Geometry& g);

// The map checksum: CRC-32 over the bytes of lumps 1..14 in index order
// (every lump but the entities).
bool MapChecksum(const uint8_t* data, size_t size, uint32_t* out, std::string* error);
// Running CRC-32 (reflected, polynomial 0xEDB88320): start with 0xFFFFFFFF,
// feed the pieces, xor the result with 0xFFFFFFFF.
uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size);

// The outline polygons (vertex positions, in order) of the faces of a model
// (0 = world). A face with a broken edge reference is left out; an unknown
// model gives none.
std::vector<std::vector<Vec3>> FaceOutlines(const Geometry& g, int model);

}  // namespace bsp
