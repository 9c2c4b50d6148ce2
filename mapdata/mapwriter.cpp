// Writing the store as a new map file. The file is built beside its target
// under a temporary name and moved over it only once it is whole on disk, so a
// failed save never damages a map that was there.
#include <stdio.h>
#include <string.h>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "mapdata/bytes.h"
#include "mapdata/entitytext.h"
#include "mapdata/lumpstore.h"
#include "shell/text.h"

static const int g_WriteOrder[HEADER_LUMPS] = {
  LUMP_PLANES, LUMP_LEAFS, LUMP_VERTEXES, LUMP_NODES, LUMP_TEXINFO, LUMP_FACES, LUMP_CLIPNODES,
  LUMP_MARKSURFACES, LUMP_SURFEDGES, LUMP_EDGES, LUMP_MODELS, LUMP_LIGHTING, LUMP_VISIBILITY,
  LUMP_ENTITIES, LUMP_TEXTURES,
};

bool WriteLump(int lumpIndex, const void *data, int32_t byteLength, uint8_t *header, FILE *file) {
  long position = ftell(file);
  if (position < 0) return false;
  WriteInt32(header + 4 + 8 * lumpIndex, (int32_t)position);
  WriteInt32(header + 8 + 8 * lumpIndex, byteLength);
  static const uint8_t padding[3] = {0, 0, 0};
  size_t pad = (size_t)(((byteLength + 3) & ~3) - byteLength);
  if (byteLength > 0 && fwrite(data, 1, (size_t)byteLength, file) != (size_t)byteLength) return false;
  return pad == 0 || fwrite(padding, 1, pad, file) == pad;
}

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

static bool WriteStore(FILE *file) {
  uint8_t header[BSP_HEADER_SIZE];
  memset(header, 0, sizeof(header));
  WriteInt32(header, BSP_VERSION);
  if (fseek(file, 0, SEEK_SET) != 0 || fwrite(header, 1, sizeof(header), file) != sizeof(header)) return false;
  for (int k = 0; k < HEADER_LUMPS; k++) {
    const LumpBuffer &lump = g_Lumps[g_WriteOrder[k]];
    int32_t byteLength = g_WriteOrder[k] == LUMP_ENTITIES ? EntityLumpBytes()
                                                          : *lump.count * g_LumpShapes[g_WriteOrder[k]].elementSize;
    if (!WriteLump(g_WriteOrder[k], lump.data, byteLength, header, file)) return false;
  }
  if (fseek(file, 0, SEEK_SET) != 0 || fwrite(header, 1, sizeof(header), file) != sizeof(header)) return false;
  return fflush(file) == 0 && SyncToDisk(file);
}

bool WriteMapFile(const char *path) {
  char temporary[MAP_PATH_BUFFER + 16];
  if (!CopyText(temporary, sizeof(temporary), path) || !AppendText(temporary, sizeof(temporary), ".tmp"))
    return false;
  FILE *file = fopen(temporary, "wb");
  if (file == NULL) return false;
  // A buffer of the plugin's own, so the C library allocates none for the stream.
  static char buffer[64 * 1024];
  setvbuf(file, buffer, _IOFBF, sizeof(buffer));
  bool written = WriteStore(file);
  if (fclose(file) != 0) written = false;
  if (written && MoveOverTarget(temporary, path)) return true;
  remove(temporary);
  return false;
}
