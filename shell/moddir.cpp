#include "shell/moddir.h"

#include <string.h>

#include "shell/services.h"
#include "shell/text.h"

static bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

void GetModDirName(char *buffer) {
  // The engine writes up to MAX_PATH (260) bytes and takes no size, so it
  // gets room of its own; only the last component reaches the caller.
  char path[1024];
  memset(path, 0, sizeof(path));
  g_engfuncs.pfnGetGameDir(path);
  path[sizeof(path) - 1] = '\0';
  buffer[0] = '\0';
  int length = (int)strlen(path);
  if (length == 0) return;
  int end = length - 1;
  while (end > 0 && IsSeparator(path[end])) end--;
  int start = end;
  while (!IsSeparator(path[start]) && start > 0) start--;
  if (IsSeparator(path[start])) start++;
  if (start > end) return;
  path[end + 1] = '\0';
  CopyText(buffer, MOD_DIR_BUFFER, path + start);
}
