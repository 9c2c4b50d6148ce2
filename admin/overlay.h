// The overlay the administrator sees, renewed once a second: the selection,
// the outlines of stuck and crowded spawn points and the special zones, in
// that order of claim, nearest first. The client draws a box with
// particles (a pool of 4096) and a line with a beam (a pool of 128), each
// for its life from the frame it arrived: what is still alive of earlier
// overlays counts against what a new one may send, so the editor's own
// never take more than OVERLAY_PARTICLES particles and OVERLAY_BEAMS beams
// at any moment. The messages of one overlay are spread over frames so that
// no frame's datagram to the client overflows.
#ifndef TESSARY_ADMIN_OVERLAY_H
#define TESSARY_ADMIN_OVERLAY_H

#include "sdk/engine.h"

enum {
  OVERLAY_PARTICLES = 3000,     // the editor's share of the client's particles
  OVERLAY_BEAMS = 120,          // and of its beams
  OVERLAY_ITEMS = 512,          // outlines one overlay considers; the farthest beyond are left out
  OVERLAY_FRAME_BYTES = 1200,   // of temporary entities in one frame's datagram
  OVERLAY_LIFE = 10             // tenths of a second: an outline lives one overlay
};

enum OverlayKind { OVERLAY_SELECTION, OVERLAY_SPAWN_CHECK, OVERLAY_ZONE };

// The client's particles for one box: along the four edges of each of its
// six faces, one at the start of each edge and one every 2 units.
int BoxParticles(const Vector &mins, const Vector &maxs);

// A map starts: the client holds nothing of the editor's, and the sprite the
// zones are drawn with is looked for again.
void ForgetOverlay();
// A new overlay: whatever of the last one did not go out yet is dropped.
void BeginOverlay();
void QueueOverlayBox(const Vector &mins, const Vector &maxs, OverlayKind kind, int red, int green, int blue);
// Once a frame: what of the overlay fits this frame and the client's pools now.
void SendOverlayStep();

#endif
