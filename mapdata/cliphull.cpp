/*
 * Finds what a point lies in by walking a clip hull's node tree from the model's head node, taking
 * at each node the child on the point's side of its plane. Models, nodes and planes are read
 * straight from the lump store's bytes, and each node or plane index is range-checked before it is
 * followed.
 */
#include "mapdata/cliphull.h"

#include <string.h>

#include "mapdata/bytes.h"
#include "mapdata/lumpstore.h"

enum { MODEL_BYTES = 64, MODEL_HEADNODES = 36, CLIPNODE_BYTES = 8, PLANE_BYTES = 20, MAX_HULL_DEPTH = 1024 };

static float ReadFloat32(const uint8_t *p) {
  int32_t bits = ReadInt32(p);
  float f;
  memcpy(&f, &bits, sizeof(f));
  return f;
}

// The sign must survive, since a negative child is a contents value: FE FF gives -2,
// HULL_CONTENTS_SOLID.
static int16_t ReadInt16(const uint8_t *p) {
  return (int16_t)((uint16_t)p[0] | (uint16_t)p[1] << 8);
}

int ModelClipContents(int model, int hull, const float p[3]) {
  if (!g_MapLoaded || hull < 1 || hull > 3 || model < 0 || model >= *g_Lumps[LUMP_MODELS].count)
    return HULL_CONTENTS_UNKNOWN;
  int32_t num = ReadInt32(g_Lumps[LUMP_MODELS].data + model * MODEL_BYTES + MODEL_HEADNODES + 4 * hull);
  int32_t clipnodes = *g_Lumps[LUMP_CLIPNODES].count, planes = *g_Lumps[LUMP_PLANES].count;
  // A sound hull reaches its contents in fewer steps than it has nodes.
  for (int depth = 0; num >= 0; depth++) {
    // The depth limit ends the walk when damaged nodes form a loop.
    if (num >= clipnodes || depth > MAX_HULL_DEPTH) return HULL_CONTENTS_UNKNOWN;
    const uint8_t *node = g_Lumps[LUMP_CLIPNODES].data + num * CLIPNODE_BYTES;
    int32_t planenum = ReadInt32(node);
    if (planenum < 0 || planenum >= planes) return HULL_CONTENTS_UNKNOWN;
    const uint8_t *plane = g_Lumps[LUMP_PLANES].data + planenum * PLANE_BYTES;
    float d = ReadFloat32(plane) * p[0] + ReadFloat32(plane + 4) * p[1] + ReadFloat32(plane + 8) * p[2] -
              ReadFloat32(plane + 12);
    // A point on a plane is on its front, as the engine has it.
    num = ReadInt16(node + (d >= 0.0f ? 4 : 6));
  }
  return num;
}
