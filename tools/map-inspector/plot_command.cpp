// `plot`: the top-down picture of one map, or of an edit.
#include <cstdio>

#include "commands.h"
#include "loaded_map.h"
#include "plot_scene.h"
#include "svg_picture.h"

namespace mapinspect {

namespace {

// Writes in binary mode, so the text reaches the file unchanged, and replaces what the file held.
bool WriteWholeFile(const std::string& path, const std::string& text, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *error = path + ": cannot create the picture";
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose stands first so that the file is closed even after a short write. Its result counts
  // because buffered bytes may fail only then.
  if (std::fclose(file) != 0 || !written) {
    *error = path + ": cannot write the picture";
    return false;
  }
  return true;
}

}  // namespace

// Opens the maps and builds the scene before touching the output, so a map that cannot be used
// leaves an existing picture as it was.
int RunPlot(const std::vector<std::string>& maps, const std::string& outputPath) {
  LoadedMap base, edited;
  std::string error;
  if (!OpenUsableMap(maps[0], &base, &error)) return ReportFailure(error);
  if (maps.size() > 1 && !OpenUsableMap(maps[1], &edited, &error)) return ReportFailure(error);
  const Scene scene = BuildScene(base, maps.size() > 1 ? &edited : nullptr);
  if (!WriteWholeFile(outputPath, RenderSvg(scene), &error)) return ReportFailure(error);
  return 0;
}

}  // namespace mapinspect
