/*
 * Gathers what a picture of one map, or of two compared, has to draw. Blocks are classified into
 * scene entities first, with a block diff deciding their change when there is a second map; the
 * spawn check's faults are marked last, on the finished list.
 */
#include "plot_scene.h"

#include "block_diff.h"
#include "file_name.h"
#include "spawn_check.h"

namespace mapinspect {

namespace {

bool Markable(const PlacedEntity& e) { return e.kind != Kind::Other; }

// Spots of one kind at one origin are stuck or crowded alike, so the origin
// finds an entity's faults.
void MarkFaults(const SpawnCheck& check, SceneEntity* s) {
  // The loop goes on after a match, since several spots can share an origin; their flags add up.
  for (const SpotFault& f : check.faults) {
    if (f.kind != s->entity.kind || f.origin != s->entity.origin) continue;
    s->stuck = s->stuck || f.stuck;
    s->crowded = s->crowded || f.crowded;
  }
}

}  // namespace

Scene BuildScene(const LoadedMap& base, const LoadedMap* edited) {
  Scene scene;
  scene.title = FileName(base.path);
  // The outlines are the base map's even when two maps are compared.
  scene.outlines = bsp::FaceOutlines(base.geometry, 0);
  const SpawnCheck baseCheck = CheckSpawns(base.blocks, base.geometry);
  if (edited == nullptr) {
    for (const bsp::EntityBlock& block : base.blocks) {
      const PlacedEntity e = Classify(block, base.geometry);
      if (Markable(e)) scene.entities.push_back({e, Change::None});
    }
    for (SceneEntity& s : scene.entities) MarkFaults(baseCheck, &s);
    return scene;
  }
  scene.comparing = true;
  scene.title += " -> " + FileName(edited->path);
  const BlockDiff diff = DiffBlocks(base.blocks, edited->blocks);
  // A flag for each base block lets one pass keep the blocks in map order. Removed blocks go in
  // whether markable or not.
  std::vector<bool> removed(base.blocks.size(), false);
  for (size_t i : diff.removed) removed[i] = true;
  for (size_t i = 0; i < base.blocks.size(); ++i) {
    const PlacedEntity e = Classify(base.blocks[i], base.geometry);
    if (removed[i])
      scene.entities.push_back({e, Change::Removed});
    else if (Markable(e))
      scene.entities.push_back({e, Change::None});
  }
  for (size_t i : diff.added) scene.entities.push_back({Classify(edited->blocks[i], edited->geometry), Change::Added});
  const SpawnCheck editedCheck = CheckSpawns(edited->blocks, edited->geometry);
  for (SceneEntity& s : scene.entities) MarkFaults(s.change == Change::Removed ? baseCheck : editedCheck, &s);
  return scene;
}

}  // namespace mapinspect
