// Point contents of a brush model's clip hull, read from the map file the
// lump store holds: whether a player's origin lies inside a trigger brush
// as the game tests it (buy zones).
#ifndef TESSARY_MAPDATA_CLIPHULL_H
#define TESSARY_MAPDATA_CLIPHULL_H

enum { HULL_CONTENTS_EMPTY = -1, HULL_CONTENTS_SOLID = -2, HULL_CONTENTS_UNKNOWN = 1 };

// The contents at p (in the model's own coordinates) of clip hull `hull`
// (1 to 3) of model `model`; HULL_CONTENTS_UNKNOWN when the store holds no
// such model or hull, or the hull is damaged.
int ModelClipContents(int model, int hull, const float p[3]);

#endif
