/*
 * Takes one map through the plugin's shared store: load, append, write.
 */
#include "plugin_edit.h"

#include "engine_bridge.h"
#include "mapdata/entitytext.h"
#include "mapdata/lumpstore.h"

namespace maptest {

bool SaveEditedCopy(const std::string& original, const std::vector<std::string>& blocks, const std::string& saved) {
  mapinspect::InstallEngineBridge();
  // The outcome is read from the global g_MapLoaded, so the check has to follow the call.
  LoadMapFile(original.c_str());
  if (!g_MapLoaded) return false;
  // A refused block returns before anything is written to saved.
  for (const std::string& block : blocks)
    if (!AppendEntityBlock(block.c_str())) return false;
  return WriteMapFile(saved.c_str());
}

}  // namespace maptest
