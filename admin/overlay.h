// The boxes of one overlay, sent nearest the administrator first within
// what the client can draw: it draws a box with particles from a pool of
// 4096, and the boxes of a second must leave room for the rest.
#ifndef TESSARY_ADMIN_OVERLAY_H
#define TESSARY_ADMIN_OVERLAY_H

#include "sdk/engine.h"

enum {
  OVERLAY_PARTICLES = 3000,   // what one overlay may cost the client
  OVERLAY_BOXES = 512         // boxes one overlay considers; the farthest beyond are left out
};

// The client's particles for one box: one every 2 units along the four
// edges of each of its six faces.
int BoxParticles(const Vector &mins, const Vector &maxs);

void BeginOverlayBoxes();
// A box of the coming overlay; `always` boxes (the selection) are sent
// whatever they cost, before the others.
void QueueOverlayBox(const Vector &mins, const Vector &maxs, int life, int red, int green, int blue, bool always);
void SendOverlayBoxes();

#endif
