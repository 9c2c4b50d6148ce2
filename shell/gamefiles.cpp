#include "shell/gamefiles.h"

#include "shell/services.h"

// Asked through the engine's own file system so that pak files and fallback
// folders count; the size alone tells, so a model is never read whole for it.
bool GameFileExists(const char *path) {
  if (g_engfuncs.pfnGetFileSize != NULL) return g_engfuncs.pfnGetFileSize(path) > 0;
  int length = 0;
  byte *image = g_engfuncs.pfnLoadFileForMe(path, &length);
  if (image == NULL) return false;
  g_engfuncs.pfnFreeFile(image);
  return true;
}
