#include "mapdata/companions.h"

#include <stdio.h>
#include <string.h>

#include "mapdata/bytes.h"
#include "shell/text.h"

const CompanionFile g_CompanionFiles[COMPANION_FILES] = {
  {"maps", ".nav", ".nav", true},
  {"maps", ".txt", ".txt", false},
  {"maps", ".res", ".res", false},
  {"overviews", ".txt", "overview .txt", false},
  {"overviews", ".bmp", "overview .bmp", false},
  {"overviews", ".tga", "overview .tga", false},
};

// The game library's nav loader (LoadNavigationMap): a 32-bit magic, a
// version it refuses only above its own, and from version 4 on the size of
// the map file the mesh was made for, which it compares with the map's.
enum : uint32_t { NAV_MAGIC = 0xFEEDFACEu, NAV_NEWEST_VERSION = 5, NAV_SIZE_FROM_VERSION = 4 };

bool CheckNavHeader(const uint8_t *bytes, int32_t length, int32_t *sizeAt, char *why, size_t whySize) {
  *sizeAt = -1;
  if (length < 4 || (uint32_t)ReadInt32(bytes) != NAV_MAGIC) {
    CopyText(why, whySize, length < 4 ? "too short" : "wrong magic");
    return false;
  }
  if (length < 8) {
    CopyText(why, whySize, "too short");
    return false;
  }
  uint32_t version = (uint32_t)ReadInt32(bytes + 4);
  if (version > NAV_NEWEST_VERSION) {
    snprintf(why, whySize, "unknown version %u", (unsigned)version);
    return false;
  }
  if (version < NAV_SIZE_FROM_VERSION) return true;
  if (length < 12) {
    CopyText(why, whySize, "too short");
    return false;
  }
  *sizeAt = 8;
  return true;
}

bool MapNameOf(const char *file, char *name, size_t nameSize) {
  if (!CopyText(name, nameSize, file)) return false;
  size_t n = strlen(name);
  if (n < 4 || !SameBytesAnyCase(name + n - 4, ".bsp", 4)) return true;
  name[n - 4] = '\0';
  return true;
}
