#include "plot_scene.h"

#include "block_diff.h"

namespace mapinspect {

namespace {

bool Markable(const PlacedEntity& e) { return e.kind != Kind::Other; }

std::string FileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

Scene BuildScene(const LoadedMap& base, const LoadedMap* edited) {
  Scene scene;
  scene.title = FileName(base.path);
  scene.outlines = bsp::FaceOutlines(base.geometry, 0);
  if (edited == nullptr) {
    for (const bsp::EntityBlock& block : base.blocks) {
      const PlacedEntity e = Classify(block, base.geometry);
      if (Markable(e)) scene.entities.push_back({e, Change::None});
    }
    return scene;
  }
  scene.comparing = true;
  scene.title += " -> " + FileName(edited->path);
  const BlockDiff diff = DiffBlocks(base.blocks, edited->blocks);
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
  return scene;
}

}  // namespace mapinspect
