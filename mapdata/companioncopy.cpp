// The companion files of the running map following a save under a new
// name: read through the engine, written under the game folder as the save
// is, whole or not at all.
#include <fcntl.h>
#include <stdio.h>
#include <string.h>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "mapdata/bytes.h"
#include "mapdata/companions.h"
#include "mapdata/lumpstore.h"
#include "mapdata/wholefile.h"
#include "shell/gamefiles.h"
#include "shell/moddir.h"
#include "shell/services.h"
#include "shell/text.h"

// A file's bytes with, for a nav file, its map size replaced.
struct CompanionCopy {
  const uint8_t *bytes;
  int32_t length;
  int32_t sizeAt;   // -1: copied as it is
  int32_t mapBytes;
};

static bool WriteAll(FILE *file, const uint8_t *bytes, int32_t length) {
  return length <= 0 || fwrite(bytes, 1, (size_t)length, file) == (size_t)length;
}

static bool WriteCopy(FILE *file, const void *context) {
  const CompanionCopy *c = (const CompanionCopy *)context;
  if (c->sizeAt < 0) return WriteAll(file, c->bytes, c->length);
  uint8_t size[4];
  WriteInt32(size, c->mapBytes);
  int32_t after = c->sizeAt + 4;
  return WriteAll(file, c->bytes, c->sizeAt) && WriteAll(file, size, 4) &&
         WriteAll(file, c->bytes + after, c->length - after);
}

// "<folder>/<map><extension>", relative to the game folder.
static bool GamePath(char *path, size_t size, const CompanionFile &f, const char *map) {
  return CopyText(path, size, f.folder) && AppendText(path, size, "/") && AppendText(path, size, map) &&
         AppendText(path, size, f.extension);
}

#ifndef O_BINARY
#define O_BINARY 0
#endif

// The size of the file at path, -1 when there is none. A descriptor, not
// a stream, so the C library allocates nothing; and not stat, which the
// C library of older servers has under another name.
static int32_t FileBytes(const char *path) {
  int fd = open(path, O_RDONLY | O_BINARY);
  if (fd < 0) return -1;
  long size = (long)lseek(fd, 0, SEEK_END);
  close(fd);
  return size >= 0 && size <= 0x7fffffffL ? (int32_t)size : -1;
}

static bool SameName(const char *a, const char *b) {
  size_t n = strlen(a);
  return strlen(b) == n && SameBytesAnyCase(a, b, n);
}

static CompanionResult CopyOne(const CompanionFile &f, const char *from, const char *to, const char *mapPath,
                               char *why, size_t whySize) {
  char source[MAP_PATH_BUFFER], relative[MAP_PATH_BUFFER], target[MAP_PATH_BUFFER];
  if (!GamePath(source, sizeof(source), f, from) || !GamePath(relative, sizeof(relative), f, to))
    return COMPANION_ABSENT;
  int length = 0;
  uint8_t *bytes = g_engfuncs.pfnLoadFileForMe(source, &length);
  if (bytes == NULL) return COMPANION_ABSENT;
  CompanionCopy copy = {bytes, length, -1, -1};
  CompanionResult result = COMPANION_NOT_WRITTEN;
  GetModDirName(target);
  bool named = AppendText(target, sizeof(target), "/") && AppendText(target, sizeof(target), relative);
  if (named && (GameFileExists(relative) || FileBytes(target) >= 0)) {
    result = COMPANION_LEFT;
  } else if (f.nav && !CheckNavHeader(bytes, length, &copy.sizeAt, why, whySize)) {
    result = COMPANION_NOT_NAV;
  } else if (named) {
    // Only a nav file holds the map's size.
    if (copy.sizeAt >= 0) copy.mapBytes = FileBytes(mapPath);
    if ((copy.sizeAt < 0 || copy.mapBytes >= 0) && WriteWholeFile(target, WriteCopy, &copy))
      result = COMPANION_WRITTEN;
  }
  g_engfuncs.pfnFreeFile(bytes);
  return result;
}

// Each result's words after the files it names.
static const char *const g_ResultWords[] = {
  "", " written", " left (one is there already)", " not copied (not a nav file: ", " could not be written",
};

void CopyCompanionFiles(const char *from, const char *toFile, const char *toPath, char *line, size_t lineSize) {
  line[0] = '\0';
  char to[MAP_PATH_BUFFER];
  if (!MapNameOf(toFile, to, sizeof(to)) || SameName(from, to)) return;
  CompanionResult results[COMPANION_FILES];
  char why[NAV_REASON_BUFFER] = "";
  bool any = false;
  for (int i = 0; i < COMPANION_FILES; i++) {
    results[i] = CopyOne(g_CompanionFiles[i], from, to, toPath, why, sizeof(why));
    any = any || results[i] != COMPANION_ABSENT;
  }
  if (!any) return;
  CopyText(line, lineSize, "Companion files of ");
  AppendText(line, lineSize, to);
  AppendText(line, lineSize, ":");
  bool firstGroup = true;
  for (int r = COMPANION_WRITTEN; r <= COMPANION_NOT_WRITTEN; r++) {
    bool named = false;
    for (int i = 0; i < COMPANION_FILES; i++) {
      if (results[i] != r) continue;
      AppendText(line, lineSize, named ? ", " : firstGroup ? " " : "; ");
      AppendText(line, lineSize, g_CompanionFiles[i].label);
      named = true;
    }
    if (!named) continue;
    AppendText(line, lineSize, g_ResultWords[r]);
    if (r == COMPANION_NOT_NAV) {
      AppendText(line, lineSize, why);
      AppendText(line, lineSize, ")");
    }
    firstGroup = false;
  }
  AppendText(line, lineSize, ".\n");
}
