// Writing the store as a new map file, whole or not at all (wholefile.h).
#include <stdio.h>
#include <string.h>

#include "mapdata/bytes.h"
#include "mapdata/entitytext.h"
#include "mapdata/lumpstore.h"
#include "mapdata/wholefile.h"

// Order of the lumps' data in the file; the directory itself stays in index order. Each lump must
// appear once: a missing entry would become 0, which is LUMP_ENTITIES.
static const int g_WriteOrder[HEADER_LUMPS] = {
  LUMP_PLANES, LUMP_LEAFS, LUMP_VERTEXES, LUMP_NODES, LUMP_TEXINFO, LUMP_FACES, LUMP_CLIPNODES,
  LUMP_MARKSURFACES, LUMP_SURFEDGES, LUMP_EDGES, LUMP_MODELS, LUMP_LIGHTING, LUMP_VISIBILITY,
  LUMP_ENTITIES, LUMP_TEXTURES,
};

// The directory entry of lump 14 starts at 4 + 8 * 14 = 116 and its length at 120, which ends the
// 124-byte header exactly.
bool WriteLump(int lumpIndex, const void *data, int32_t byteLength, uint8_t *header, FILE *file) {
  long position = ftell(file);
  if (position < 0) return false;
  WriteInt32(header + 4 + 8 * lumpIndex, (int32_t)position);
  WriteInt32(header + 8 + 8 * lumpIndex, byteLength);
  static const uint8_t padding[3] = {0, 0, 0};
  // Rounds up to a multiple of 4: 5 bytes get 3 of padding, 8 get none. The directory keeps the
  // unpadded length.
  size_t pad = (size_t)(((byteLength + 3) & ~3) - byteLength);
  if (byteLength > 0 && fwrite(data, 1, (size_t)byteLength, file) != (size_t)byteLength) return false;
  return pad == 0 || fwrite(padding, 1, pad, file) == pad;
}

static bool WriteStore(FILE *file, const void *) {
  uint8_t header[BSP_HEADER_SIZE];
  memset(header, 0, sizeof(header));
  WriteInt32(header, BSP_VERSION);
  // Zeros hold the header's place, since the offsets are known only as the lumps are written.
  if (fseek(file, 0, SEEK_SET) != 0 || fwrite(header, 1, sizeof(header), file) != sizeof(header)) return false;
  for (int k = 0; k < HEADER_LUMPS; k++) {
    const LumpBuffer &lump = g_Lumps[g_WriteOrder[k]];
    int32_t byteLength = g_WriteOrder[k] == LUMP_ENTITIES ? EntityLumpBytes()
                                                          : *lump.count * g_LumpShapes[g_WriteOrder[k]].elementSize;
    if (!WriteLump(g_WriteOrder[k], lump.data, byteLength, header, file)) return false;
  }
  return fseek(file, 0, SEEK_SET) == 0 && fwrite(header, 1, sizeof(header), file) == sizeof(header);
}

bool WriteMapFile(const char *path) {
  return WriteWholeFile(path, WriteStore, NULL);
}
