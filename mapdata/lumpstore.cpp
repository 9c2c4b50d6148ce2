/*
 * Loads a map file into fixed static buffers, one for each lump, and keeps the count of elements
 * in each. A load checks the whole directory before it copies anything, so a refused file never
 * leaves a half-filled store; refusal instead empties the counts and the entity text and records
 * the reason. The entity lump lives in the editable entity text, whose end is found again after
 * each load or refusal.
 */
#include "mapdata/lumpstore.h"

#include <stdio.h>
#include <string.h>

#include "mapdata/bytes.h"
#include "mapdata/entitytext.h"
#include "shell/services.h"

// Each capacity must fit the lump's static buffer, because ReadLump copies whatever size passed
// the check against this table.
const LumpShape g_LumpShapes[HEADER_LUMPS] = {
  {"entities", 1, ENTITY_TEXT_CAPACITY - 1},   // room for the NUL placed after it
  {"planes", 20, 32767 * 20},
  {"textures", 1, 0x400000},
  {"vertexes", 12, 65535 * 12},
  {"visibility", 1, 0x200000},
  {"nodes", 24, 32767 * 24},
  {"texinfo", 40, 32767 * 40},
  {"faces", 20, 65535 * 20},
  {"lighting", 1, 0x400000},
  {"clipnodes", 8, 32767 * 8},
  {"leafs", 28, 8192 * 28},
  {"marksurfaces", 2, 65536 * 2},
  {"edges", 4, 256000 * 4},
  {"surfedges", 4, 512000 * 4},
  {"models", 64, 400 * 64},
};

static uint8_t g_Planes[32767 * 20];
static uint8_t g_Textures[0x400000];
static uint8_t g_Vertexes[65535 * 12];
static uint8_t g_Visibility[0x200000];
static uint8_t g_Nodes[32767 * 24];
static uint8_t g_Texinfo[32767 * 40];
static uint8_t g_Faces[65535 * 20];
static uint8_t g_Lighting[0x400000];
static uint8_t g_Clipnodes[32767 * 8];
static uint8_t g_Leafs[8192 * 28];
static uint8_t g_Marksurfaces[65536 * 2];
static uint8_t g_Edges[256000 * 4];
static uint8_t g_Surfedges[512000 * 4];
static uint8_t g_Models[400 * 64];
static int32_t g_LumpCounts[HEADER_LUMPS];

#define LUMP(storage, index) {storage, &g_LumpCounts[index]}
// The entity lump's count is g_EntityTextLength itself, so loading or clearing the store also sets
// the text's length.
LumpBuffer g_Lumps[HEADER_LUMPS] = {
  {(uint8_t *)g_EntityText, &g_EntityTextLength},
  LUMP(g_Planes, LUMP_PLANES),
  LUMP(g_Textures, LUMP_TEXTURES),
  LUMP(g_Vertexes, LUMP_VERTEXES),
  LUMP(g_Visibility, LUMP_VISIBILITY),
  LUMP(g_Nodes, LUMP_NODES),
  LUMP(g_Texinfo, LUMP_TEXINFO),
  LUMP(g_Faces, LUMP_FACES),
  LUMP(g_Lighting, LUMP_LIGHTING),
  LUMP(g_Clipnodes, LUMP_CLIPNODES),
  LUMP(g_Leafs, LUMP_LEAFS),
  LUMP(g_Marksurfaces, LUMP_MARKSURFACES),
  LUMP(g_Edges, LUMP_EDGES),
  LUMP(g_Surfedges, LUMP_SURFEDGES),
  LUMP(g_Models, LUMP_MODELS),
};
#undef LUMP

bool g_MapLoaded;
char g_MapRefusal[MAP_REFUSAL_BUFFER];

// Each lump must appear here exactly once; one left out would keep the previous map's bytes and
// count.
static const int g_ReadOrder[HEADER_LUMPS] = {
  LUMP_MODELS, LUMP_VERTEXES, LUMP_PLANES, LUMP_LEAFS, LUMP_NODES, LUMP_TEXINFO, LUMP_CLIPNODES, LUMP_FACES,
  LUMP_MARKSURFACES, LUMP_SURFEDGES, LUMP_EDGES, LUMP_TEXTURES, LUMP_VISIBILITY, LUMP_LIGHTING, LUMP_ENTITIES,
};

bool CheckMapDirectory(const uint8_t *image, int32_t length, char *reason, size_t reasonSize) {
  if (length < BSP_HEADER_SIZE) {
    snprintf(reason, reasonSize, "the file is %d bytes, too short for a map header", (int)length);
    return false;
  }
  for (int i = 0; i < HEADER_LUMPS; i++) {
    // Entries of 8 bytes follow the 4-byte version: lump 1 has its offset at byte 12 and its
    // length at byte 16.
    int32_t offset = ReadInt32(image + 4 + 8 * i);
    int32_t size = ReadInt32(image + 8 + 8 * i);
    const char *name = g_LumpShapes[i].name;
    if (offset < 0 || size < 0) {
      snprintf(reason, reasonSize, "lump %d (%s) has a negative offset or length", i, name);
      return false;
    }
    // The sum is taken in 64 bits: an offset of 2147483647 with a size of 1 would overflow 32.
    if ((int64_t)offset + size > length) {
      snprintf(reason, reasonSize, "lump %d (%s) runs past the end of the file", i, name);
      return false;
    }
    if (size > g_LumpShapes[i].capacityBytes) {
      snprintf(reason, reasonSize, "lump %d (%s) holds %d bytes, more than the %d it can take", i, name,
               (int)size, (int)g_LumpShapes[i].capacityBytes);
      return false;
    }
  }
  return true;
}

// Relies on CheckMapDirectory having passed the image, as it tests no bounds itself. The division
// drops a partial last element: 45 bytes of 20-byte planes count as 2.
int32_t ReadLump(int lumpIndex, void *destination, int32_t elementSize, const uint8_t *image) {
  int32_t offset = ReadInt32(image + 4 + 8 * lumpIndex);
  int32_t length = ReadInt32(image + 8 + 8 * lumpIndex);
  memcpy(destination, image + offset, (size_t)length);
  return length / elementSize;
}

// Lump bytes other than the text stay in place; the zero counts are what mark them as gone.
static void ClearStore() {
  for (int i = 0; i < HEADER_LUMPS; i++) *g_Lumps[i].count = 0;
  g_EntityText[0] = '\0';
  NoteNewEntityText();
  g_MapLoaded = false;
}

void RefuseMapFile(const char *path, const char *reason) {
  ClearStore();
  snprintf(g_MapRefusal, sizeof(g_MapRefusal), "map file \"%s\" not loaded: %s", path, reason);
  // The 16 extra bytes hold the prefix and line break, so even a full 511-character refusal prints
  // whole.
  char line[MAP_REFUSAL_BUFFER + 16];
  snprintf(line, sizeof(line), "Tessary: %s\n", g_MapRefusal);
  g_engfuncs.pfnServerPrint(line);
}

void LoadMapFile(const char *path) {
  int length = 0;
  uint8_t *image = g_engfuncs.pfnLoadFileForMe(path, &length);
  if (image == NULL) {
    RefuseMapFile(path, "the file is missing");
    return;
  }
  char reason[160];
  if (!CheckMapDirectory(image, length, reason, sizeof(reason))) {
    RefuseMapFile(path, reason);
    g_engfuncs.pfnFreeFile(image);
    return;
  }
  for (int k = 0; k < HEADER_LUMPS; k++) {
    int i = g_ReadOrder[k];
    *g_Lumps[i].count = ReadLump(i, g_Lumps[i].data, g_LumpShapes[i].elementSize, image);
  }
  // The entity capacity is one byte below the buffer's, so this index is always inside it. The NUL
  // must be placed before NoteNewEntityText, which searches for it.
  g_EntityText[g_EntityTextLength] = '\0';
  NoteNewEntityText();
  g_engfuncs.pfnFreeFile(image);
  g_MapLoaded = true;
  g_MapRefusal[0] = '\0';
}
