// The map file held as fifteen fixed-capacity lump buffers.
#ifndef TESSARY_MAPDATA_LUMPSTORE_H
#define TESSARY_MAPDATA_LUMPSTORE_H

#include <stdint.h>
#include <stdio.h>

enum {
  LUMP_ENTITIES = 0,
  LUMP_PLANES,
  LUMP_TEXTURES,
  LUMP_VERTEXES,
  LUMP_VISIBILITY,
  LUMP_NODES,
  LUMP_TEXINFO,
  LUMP_FACES,
  LUMP_LIGHTING,
  LUMP_CLIPNODES,
  LUMP_LEAFS,
  LUMP_MARKSURFACES,
  LUMP_EDGES,
  LUMP_SURFEDGES,
  LUMP_MODELS,
  HEADER_LUMPS
};

enum { BSP_VERSION = 30, BSP_HEADER_SIZE = 4 + 8 * HEADER_LUMPS, MAP_PATH_BUFFER = 256 };

// One lump's storage, of at least its shape's capacity; count is whole
// elements (bytes for the byte lumps).
struct LumpBuffer {
  uint8_t *data;
  int32_t *count;
};

// Element size and capacity of each lump, by index.
struct LumpShape {
  const char *name;
  int32_t elementSize;
  int32_t capacityBytes;   // what a loaded lump may hold
};
extern const LumpShape g_LumpShapes[HEADER_LUMPS];

extern LumpBuffer g_Lumps[HEADER_LUMPS];

// True while the store holds a map that loaded whole.
extern bool g_MapLoaded;
// Why the current map's file was not loaded ("map file \"maps/x.bsp\" not
// loaded: ..."); empty while one is.
enum { MAP_REFUSAL_BUFFER = 512 };
extern char g_MapRefusal[MAP_REFUSAL_BUFFER];

// Checks a map image's directory; on failure reason receives why.
bool CheckMapDirectory(const uint8_t *image, int32_t length, char *reason, size_t reasonSize);

void LoadMapFile(const char *path);
// Empties the store and tells the console why path was not loaded.
void RefuseMapFile(const char *path, const char *reason);
int32_t ReadLump(int lumpIndex, void *destination, int32_t elementSize, const uint8_t *image);

// Writes the store as a new map file in place of path; false, with any file
// of that name untouched, when anything fails.
bool WriteMapFile(const char *path);
bool WriteLump(int lumpIndex, const void *data, int32_t byteLength, uint8_t *header, FILE *file);

#endif
