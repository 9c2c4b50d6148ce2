/*
 * Builds the file under path plus ".tmp", pushes it through the stream buffer and the system's
 * cache to disk, then renames it over path, so each step before the rename can fail without
 * touching the old file.
 */
#include "mapdata/wholefile.h"

#include <string.h>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "mapdata/lumpstore.h"
#include "shell/text.h"

static bool SyncToDisk(FILE *file) {
#if defined(_WIN32)
  return _commit(_fileno(file)) == 0;
#else
  return fsync(fileno(file)) == 0;
#endif
}

static bool MoveOverTarget(const char *from, const char *to) {
#if defined(_WIN32)
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
  return rename(from, to) == 0;
#endif
}

bool WriteWholeFile(const char *path, FileContents contents, const void *context) {
  char temporary[MAP_PATH_BUFFER + 16];
  if (!CopyText(temporary, sizeof(temporary), path) || !AppendText(temporary, sizeof(temporary), ".tmp"))
    return false;
  FILE *file = fopen(temporary, "wb");
  if (file == NULL) return false;
  // A buffer of the plugin's own, so the C library allocates none for the stream.
  static char buffer[64 * 1024];
  // Must come before any other operation on the stream.
  setvbuf(file, buffer, _IOFBF, sizeof(buffer));
  bool written = contents(file, context) && fflush(file) == 0 && SyncToDisk(file);
  // Closing can fail too, and then the temporary file is dropped.
  if (fclose(file) != 0) written = false;
  if (written && MoveOverTarget(temporary, path)) return true;
  remove(temporary);
  return false;
}
