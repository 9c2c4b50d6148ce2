// Entity text editing: an arbitrary entity lump (stored with or without its
// NUL), then arbitrary appends, placements, selections and removals with
// arbitrary origins. After every step the text keeps the length rule, the
// capacity rule and a single terminator, and it changed only as the step
// may change it: an append adds exactly its block at the end, a removal
// cuts one block out, anything else leaves it as it was.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "editing/editing.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/stub_engine.h"
#include "mapdata/entitytext.h"
#include "mapdata/lumpstore.h"
#include "shell/editor.h"
#include "shell/services.h"
#include "tests/support/bsp_fixture.h"

namespace {

enum { kCapacity = ENTITY_TEXT_CAPACITY, kMaxSteps = 64 };

const char* const kClasses[] = {"info_player_start", "info_player_deathmatch", "info_vip_start", "armoury_entity",
                                "info_target"};

// What the text must be: its characters, and whether its length counts a
// NUL of its own (false only for a lump stored without one, until a removal).
struct Model {
  std::string text;
  bool countsNul = true;
};

// The length and the terminator: cheap, after every step.
void CheckLength(const Model& m, const char* step) {
  int32_t length = g_EntityTextLength;
  FUZZ_CHECK(length >= 0 && length <= kCapacity, "after %s: length %d outside the buffer", step, (int)length);
  int32_t expected = m.countsNul ? length - 1 : length;
  FUZZ_CHECK(expected >= 0 && expected < kCapacity, "after %s: the terminator would be at %d", step, (int)expected);
  FUZZ_CHECK((size_t)expected == m.text.size() && g_EntityText[expected] == '\0',
             "after %s: length %d (%s) for a text of %zu characters", step, (int)length,
             m.countsNul ? "counts its NUL" : "stored without one", m.text.size());
}

// The whole text, with its single terminator: after the steps that change
// it in the middle, and at the end.
void CheckText(const Model& m, const char* step) {
  CheckLength(m, step);
  FUZZ_CHECK(std::memchr(g_EntityText, '\0', m.text.size()) == nullptr, "after %s: a NUL inside the text", step);
  FUZZ_CHECK(std::memcmp(g_EntityText, m.text.data(), m.text.size()) == 0, "after %s: the text changed where it must not",
             step);
}

// An append: the block behind the old text, and the new terminator.
void CheckTail(const Model& m, size_t from, const char* step) {
  CheckLength(m, step);
  FUZZ_CHECK(std::memcmp(g_EntityText + from, m.text.data() + from, m.text.size() - from) == 0,
             "after %s: the appended block is not what was appended", step);
  FUZZ_CHECK(std::memchr(g_EntityText + from, '\0', m.text.size() - from) == nullptr, "after %s: a NUL in the block",
             step);
}

// The text now is the old one with one stretch cut out, and that stretch is
// a block as the removal finds it: from the nearest "{" at or before an
// occurrence of the class (or the start of the text) to two characters after
// the first "}" behind that "{" (or the end of the text), holding an origin
// key. The occurrence may lie behind the block, in text outside every block.
bool IsRemovedBlock(std::string_view old, size_t start, size_t cut, std::string_view cls) {
  if (start != 0 && old[start] != '{') return false;
  std::string_view removed = old.substr(start, cut);
  size_t close = removed.find('}');
  bool toTheEnd = start + cut == old.size();
  bool closed = close != std::string_view::npos && (close + 2 == cut || (toTheEnd && close + 1 == cut));
  if (!closed && !(close == std::string_view::npos && toTheEnd)) return false;
  if (removed.find("\"origin\"") == std::string_view::npos) return false;
  size_t hit = old.find(cls, start);
  if (hit == std::string_view::npos) return false;
  size_t brace = old.find('{', start + 1);
  return brace == std::string_view::npos || brace > hit;
}

// Or the block the entity came with, wherever it has moved since: a whole
// block from its "{" to its "}" and line break, naming the entity's class.
bool IsOwnBlock(std::string_view old, size_t start, size_t cut, std::string_view cls) {
  std::string_view removed = old.substr(start, cut);
  if (removed.size() < 3 || removed[0] != '{') return false;
  bool closed = removed.substr(removed.size() - 2) == "}\n" ||
                (start + cut == old.size() && removed.back() == '}');
  return closed && removed.find("\"classname\" \"" + std::string(cls) + "\"") != std::string_view::npos;
}

// Texts reach half a megabyte: compare in blocks before byte by byte.
size_t CommonPrefix(const char* a, const char* b, size_t n) {
  enum { kBlock = 256 };
  size_t i = 0;
  while (i + kBlock <= n && std::memcmp(a + i, b + i, kBlock) == 0) i += kBlock;
  while (i < n && a[i] == b[i]) i++;
  return i;
}

// The same from the ends: aEnd and bEnd point one past the last character.
size_t CommonSuffix(const char* aEnd, const char* bEnd, size_t n) {
  enum { kBlock = 256 };
  size_t i = 0;
  while (i + kBlock <= n && std::memcmp(aEnd - i - kBlock, bEnd - i - kBlock, kBlock) == 0) i += kBlock;
  while (i < n && aEnd[-1 - (ptrdiff_t)i] == bEnd[-1 - (ptrdiff_t)i]) i++;
  return i;
}

bool TakeCut(Model* m, const std::string& cls) {
  std::string_view old = m->text;
  std::string_view now(g_EntityText);
  if (now.size() >= old.size()) return false;
  size_t cut = old.size() - now.size();
  size_t prefix = CommonPrefix(now.data(), old.data(), now.size());
  size_t suffix = CommonSuffix(now.data() + now.size(), old.data() + old.size(), now.size());
  // Every start at which the cut explains the new text lies in
  // [first, prefix]; one of them must begin a block.
  size_t first = now.size() > suffix ? now.size() - suffix : 0;
  bool found = first == 0 && IsRemovedBlock(old, 0, cut, cls);
  for (size_t start = old.find('{', first); !found && start != std::string_view::npos && start <= prefix;
       start = old.find('{', start + 1))
    found = IsRemovedBlock(old, start, cut, cls) || IsOwnBlock(old, start, cut, cls);
  if (!found) return false;
  m->text.assign(now.data(), now.size());
  m->countsNul = true;
  return true;
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (unsigned char c : text.substr(0, 2000)) {
    char hex[8];
    std::snprintf(hex, sizeof(hex), "\\x%02x", c);
    out += c >= 32 && c < 127 && c != '\\' ? std::string(1, (char)c) : c == '\n' ? std::string("\\n") : std::string(hex);
  }
  return out;
}

void Append(Model* m, const std::string& block) {
  int32_t before = g_EntityTextLength;
  bool fits = m->countsNul ? (int64_t)before + (int64_t)block.size() <= kCapacity
                           : (int64_t)before + (int64_t)block.size() + 1 <= kCapacity;
  bool appended = AppendEntityBlock(block.c_str());
  FUZZ_CHECK(appended == fits, "an append of %zu characters to length %d was %s", block.size(), (int)before,
             appended ? "taken" : "refused");
  if (!appended) return;
  FUZZ_CHECK(g_EntityTextLength == before + (int32_t)block.size(), "an append of %zu made length %d from %d",
             block.size(), (int)g_EntityTextLength, (int)before);
  m->text += block;
}

// A long well-formed block, so that the capacity edge is reached; built in
// one buffer kept for the process, as large texts are the slow part.
const std::string& FillerBlock(size_t characters) {
  static std::string block;
  static const char kHead[] = "{\n\"classname\" \"info_target\"\n\"filler\" \"";
  static const char kTail[] = "\"\n}\n";
  size_t fixed = sizeof(kHead) - 1 + sizeof(kTail) - 1;
  block.assign(kHead);
  block.append(characters > fixed ? characters - fixed : 0, 'f');
  block.append(kTail);
  return block;
}

// Mostly map-sized coordinates; now and then any float at all.
float AnyCoordinate(fuzz::Input& in) {
  if ((in.Byte() & 15) != 0) return in.Coordinate();
  uint32_t bits = in.U32();
  float f;
  std::memcpy(&f, &bits, sizeof(f));
  return f;
}

void SetAdminView(fuzz::Input& in) {
  edict_t* admin = stub::Edict(1);
  admin->v.origin = Vector{in.Coordinate(), in.Coordinate(), in.Coordinate()};
  admin->v.angles = Vector{(float)in.S16() / 100.0f, (float)in.S16() / 100.0f, 0.0f};
  admin->v.v_angle = admin->v.angles;
  admin->v.view_ofs = Vector{0, 0, 17};
}

// A block as a map compiler writes it, with an entity of that class within
// a unit of its origin, so that removals can hit.
void AddMapEntity(Model* m, fuzz::Input& in) {
  const char* cls = kClasses[in.Byte() % 5];
  float x = AnyCoordinate(in), y = AnyCoordinate(in), z = AnyCoordinate(in);
  static const char* const kFormats[] = {"%.0f %.0f %.0f", "%g %g %g", "%.3f %.3f %.3f", "%.0f  %.0f %.0f"};
  char origin[512];
  std::snprintf(origin, sizeof(origin), kFormats[in.Byte() % 4], x, y, z);
  Append(m, std::string("{\n\"classname\" \"") + cls + "\"\n\"origin\" \"" + origin + "\"\n}\n");
  float dx = (float)(int8_t)in.Byte() / 128.0f;
  (void)stub::Spawn(cls, x + dx, y, z - dx);
}

void PlaceEntity(Model* m, fuzz::Input& in, bool item) {
  SetAdminView(in);
  int type = in.Byte() % 6;   // 0 and 5 are outside the rows: nothing happens
  if (item) {
    stub::ScriptedTrace trace;
    trace.fraction = 0.5f;
    trace.end[0] = AnyCoordinate(in);
    trace.end[1] = AnyCoordinate(in);
    trace.end[2] = AnyCoordinate(in);
    trace.normal[2] = (float)in.Byte() / 255.0f;
    stub::SetNextTrace(trace);
  }
  int32_t before = g_EntityTextLength;
  int liveBefore = stub::LiveCount();
  if (item)
    AddItem(type);
  else
    AddSpawnPoint(type);
  bool grew = g_EntityTextLength != before;
  if (!grew) return;
  std::string block(g_EntityText + m->text.size());
  FUZZ_CHECK(block.size() >= 4 && block.compare(0, 2, "{\n") == 0 && block.compare(block.size() - 2, 2, "}\n") == 0,
             "a placement appended something other than a block");
  FUZZ_CHECK(block.find("\n\"origin\" \"") != std::string::npos, "a placed block without an origin");
  FUZZ_CHECK(stub::LiveCount() == liveBefore + 1, "a placement appended a block but made no entity");
  m->text += block;
  FUZZ_CHECK(g_EntityTextLength == before + (int32_t)block.size(), "a placement changed the length by %d for %zu",
             (int)(g_EntityTextLength - before), block.size());
}

// True when the entity went and its block was cut. A spawn point the
// placement did not make is not freed (the game may point at it): it leaves
// the game's searches under another class.
bool Remove(Model* m) {
  edict_t* selected = g_Editor.pSelected;
  bool valid = selected != nullptr && stub::IndexOf(selected) > 0;
  std::string cls = valid ? STRING(selected->v.classname) : "";
  int flagsBefore = valid ? selected->v.flags : 0;
  RemoveSelectedEntity();
  if (!valid) return false;
  FUZZ_CHECK(g_Editor.pSelected == nullptr, "a removal kept its selection");
  bool killed = ((selected->v.flags & FL_KILLME) && !(flagsBefore & FL_KILLME)) || STRING(selected->v.classname) != cls;
  if (killed) {
    bool cutOneBlock = TakeCut(m, cls);
    if (!cutOneBlock)
      std::fprintf(stderr, "before: %s\nafter: %s\n", Escaped(m->text).c_str(), Escaped(g_EntityText).c_str());
    FUZZ_CHECK(cutOneBlock, "a removal of %s changed the text other than by cutting one of its blocks",
               cls.c_str());
    FUZZ_CHECK(g_EntityTextLength == (int32_t)m->text.size() + 1, "after a removal the length is %d for %zu characters",
               (int)g_EntityTextLength, m->text.size());
  }
  stub::FreeKilledEntities();
  return killed;
}

void LoadText(fuzz::Input& in, Model* model) {
  Model& m = *model;
  uint8_t flags = in.Byte();
  m.countsNul = (flags & 1) != 0;
  if (flags & 2) {
    // A spawn point class of any text: braces, quotes, "origin" inside it.
    stub::SetCvar("spawnpoint_type_1", in.Text(64) + ";models/player/urban/urban.mdl");
  }
  m.text = in.Text(4096);
  fixture::Map map;
  map.SetEntities(m.text, m.countsNul);
  fixture::Bytes image = map.Build();
  stub::SetMapImage(image.data(), image.size());
  stub::SpawnWorld();
  stub::ActivateMap();
  FUZZ_CHECK(g_MapLoaded, "a map with %zu bytes of entity text was refused", m.text.size());
  FUZZ_CHECK(stub::Connect(1, "loopback"), "the host's client was refused");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  stub::Install();
  stub::ResetWorld();
  fuzz::Input in(data, size);
  static Model m;   // kept, so that its storage is too
  LoadText(in, &m);
  CheckText(m, "the load");
  SetAdminView(in);
  for (int step = 0; step < kMaxSteps && !in.Empty(); step++) {
    const char* name = "";
    size_t before = m.text.size();
    bool cut = false;
    switch (in.Byte() % 9) {
      case 0: name = "an append"; Append(&m, in.Text(1024)); break;
      case 1: {
        name = "a long append";
        size_t kilobytes = in.U16() % 256 + 1;
        Append(&m, FillerBlock(kilobytes * 1024 + in.Byte()));
        break;
      }
      case 2: name = "a map entity"; AddMapEntity(&m, in); break;
      case 3: name = "a spawn point"; PlaceEntity(&m, in, false); break;
      case 4: name = "an item"; PlaceEntity(&m, in, true); break;
      case 5: name = "a move"; SetAdminView(in); break;
      case 6: name = "a selection"; if (IsValidEntity(g_Editor.pAdmin)) SelectNearestRemovable(); break;
      case 7: name = "a removal"; cut = Remove(&m); break;
      default: {
        name = "a bare entity";
        const char* cls = kClasses[in.Byte() % 5];
        float x = AnyCoordinate(in), y = AnyCoordinate(in), z = AnyCoordinate(in);
        (void)stub::Spawn(cls, x, y, z);
        break;
      }
    }
    if (cut)
      CheckText(m, name);
    else
      CheckTail(m, before < m.text.size() ? before : m.text.size(), name);
    stub::ClearLog();
  }
  CheckText(m, "the last step");
  stub::DeactivateMap();
  return 0;
}
