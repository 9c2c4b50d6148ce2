// What a client holds of the effects sent to it: its particle pool (4096)
// and beam pool (128), as the Xash3D FWGS client fills them (cl_tent.c
// CL_ParseTempEntity, cl_efx.c R_ParticleBox / PM_ParticleLine /
// R_AllocParticle / R_BeamPoints / R_BeamAlloc). An effect takes its place
// the moment it arrives and holds it through its last moment (the client
// allocates before it frees within a frame, and frees what died in a frame
// between the server's); what finds the pool full is dropped.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "simulator/engine.h"
#include "simulator/message_log.h"

namespace sim {
namespace detail {
namespace {

// What a coordinate reads after the wire: a 16-bit count of eighths.
float WireCoord(float value) { return static_cast<float>(static_cast<int16_t>(static_cast<int>(value * 8.0f))) / 8.0f; }

// PM_ParticleLine: a particle at every 2 units from the start, the end's own included.
int LineParticles(const float* a, const float* b) {
  float d0 = b[0] - a[0], d1 = b[1] - a[1], d2 = b[2] - a[2];
  float length = static_cast<float>(std::sqrt(d0 * d0 + d1 * d1 + d2 * d2));
  int n = 0;
  for (float at = 0.0f; at <= length; at += 2.0f) ++n;
  return n;
}

// R_ParticleBox: the box about its centre, then PM_DrawBBox's six faces of
// four lines each (public/xash3d_mathlib.c boxpnt).
int BoxParticleCount(const float* absmin, const float* absmax) {
  static const int kFaces[6][4] = {{0, 4, 6, 2}, {0, 1, 5, 4}, {0, 2, 3, 1}, {7, 5, 1, 3}, {7, 3, 2, 6}, {7, 6, 4, 5}};
  float origin[3], mins[3], maxs[3], p[8][3];
  for (int k = 0; k < 3; ++k) {
    origin[k] = (absmax[k] + absmin[k]) * 0.5f;
    maxs[k] = absmax[k] - origin[k];
    mins[k] = absmin[k] - origin[k];
  }
  for (int i = 0; i < 8; ++i) {
    for (int k = 0; k < 3; ++k) p[i][k] = ((i & (1 << k)) != 0 ? mins[k] : maxs[k]) + origin[k];
  }
  int n = 0;
  for (const auto& f : kFaces) {
    // tl = f[1], bl = f[0], tr = f[2], br = f[3]: tl-bl, bl-br, br-tr, tr-tl.
    n += LineParticles(p[f[1]], p[f[0]]) + LineParticles(p[f[0]], p[f[3]]) + LineParticles(p[f[3]], p[f[2]]) +
         LineParticles(p[f[2]], p[f[1]]);
  }
  return n;
}

void ReadCoords(const NetMessage& m, size_t first, float* out) {
  for (int k = 0; k < 3; ++k) out[k] = WireCoord(m.fields[first + static_cast<size_t>(k)].f);
}

bool IsTempEntity(const NetMessage& m, int type, size_t fields) {
  return m.type == hlabi::SVC_TEMPENTITY && m.fields.size() >= fields && m.fields[0].i == type;
}

// An effect's wants: particles or a beam, and how long it lives.
struct Wanted {
  int particles = 0;
  int beams = 0;
  float life = 0.0f;
  bool forever = false;
  bool noSprite = false;
};

bool WantsOf(const State& st, const NetMessage& m, Wanted* w) {
  float a[3], b[3];
  if (IsTempEntity(m, hlabi::TE_BOX, 11) || IsTempEntity(m, hlabi::TE_LINE, 11)) {
    ReadCoords(m, 1, a);
    ReadCoords(m, 4, b);
    w->particles = m.fields[0].i == hlabi::TE_BOX ? BoxParticleCount(a, b) : LineParticles(a, b);
    w->life = static_cast<float>(static_cast<int16_t>(m.fields[7].i)) * 0.1f;
    return true;
  }
  BeamPoints beam;
  if (!DecodeBeamPoints(m, &beam)) return false;
  w->beams = 1;
  w->life = beam.life;
  w->forever = beam.life == 0.0f;   // FBEAM_FOREVER: it never dies by itself
  // R_BeamSetup finds no model of that index: the beam dies at once.
  w->noSprite = beam.model <= 0 || static_cast<size_t>(beam.model) >= st.precache.size();
  if (w->noSprite) {
    w->life = 0.0f;
    w->forever = false;
  }
  return true;
}

bool Holds(const HeldEffect& e, float t) { return e.arrival <= t && (e.forever || e.die >= t); }

void Take(ClientPool& c, const NetMessage& m, const Wanted& w) {
  const float t = m.time;
  int particles = 0, beams = 0;
  size_t kept = 0;
  for (size_t at : c.live) {
    const HeldEffect& e = c.held[at];
    if (!e.forever && e.die < t) continue;   // freed in a frame since
    c.live[kept++] = at;
    particles += e.particles;
    beams += e.beams;
  }
  c.live.resize(kept);
  HeldEffect e;
  e.arrival = t;
  e.die = t + w.life;
  e.forever = w.forever;
  e.particles = std::min(w.particles, kParticlePool - particles);
  e.beams = std::min(w.beams, kBeamPool - beams);
  c.droppedParticles += w.particles - e.particles;
  c.droppedBeams += w.beams - e.beams;
  if (w.particles > e.particles && c.warnUntil < t) {
    c.notes.push_back("Overflow " + std::to_string(kParticlePool) + " particles");
    c.warnUntil = t + 1.0f;
  }
  if (w.beams > e.beams) c.notes.push_back("no free beam: a beam was dropped");
  if (w.noSprite) c.notes.push_back("no model " + std::to_string(m.fields[7].i) + " for a beam: it is gone at once");
  c.live.push_back(c.held.size());
  c.held.push_back(e);
  c.peakParticles = std::max(c.peakParticles, particles + e.particles);
  c.peakBeams = std::max(c.peakBeams, beams + e.beams);
}

}  // namespace

void ResetClientEffects(State& st, int client) {
  if (st.clientPools.size() <= static_cast<size_t>(client)) st.clientPools.resize(static_cast<size_t>(client) + 1);
  st.clientPools[static_cast<size_t>(client)] = ClientPool();
}

void DeliverEffects(State& st, const NetMessage& m) {
  Wanted w;
  if (m.type != hlabi::SVC_TEMPENTITY || !WantsOf(st, m, &w)) return;
  for (int i = 1; i <= st.options.maxClients; ++i) {
    const ClientInfo& c = st.clients[static_cast<size_t>(i)];
    bool to = m.recipient >= 0 ? m.recipient == i : c.connected && !c.signingOn;
    if (!to) continue;
    if (st.clientPools.size() <= static_cast<size_t>(i)) ResetClientEffects(st, i);
    Take(st.clientPools[static_cast<size_t>(i)], m, w);
  }
}

// The records start again; what the clients hold stays held.
void ClearEffectRecords(State& st) {
  for (ClientPool& c : st.clientPools) {
    c.peakParticles = c.peakBeams = c.droppedParticles = c.droppedBeams = 0;
    c.notes.clear();
  }
}

}  // namespace detail

int BoxParticles(const NetMessage& m) {
  if (!detail::IsTempEntity(m, hlabi::TE_BOX, 7)) return 0;
  float a[3], b[3];
  detail::ReadCoords(m, 1, a);
  detail::ReadCoords(m, 4, b);
  return detail::BoxParticleCount(a, b);
}

bool DecodeBeamPoints(const NetMessage& m, BeamPoints* out) {
  if (!detail::IsTempEntity(m, kTeBeamPoints, 18)) return false;
  BeamPoints b;
  detail::ReadCoords(m, 1, b.start.data());
  detail::ReadCoords(m, 4, b.end.data());
  b.model = static_cast<int16_t>(m.fields[7].i);
  b.startFrame = m.fields[8].i & 0xff;
  b.frameRate = static_cast<float>(m.fields[9].i & 0xff) * 0.1f;
  b.life = static_cast<float>(m.fields[10].i & 0xff) * 0.1f;
  b.width = static_cast<float>(m.fields[11].i & 0xff) * 0.1f;
  b.noise = static_cast<float>(m.fields[12].i & 0xff) * 0.01f;
  for (int k = 0; k < 3; ++k) b.color[k] = m.fields[13 + static_cast<size_t>(k)].i & 0xff;
  b.brightness = m.fields[16].i & 0xff;
  b.speed = static_cast<float>(m.fields[17].i & 0xff) * 0.1f;
  *out = b;
  return true;
}

int ClientPool::ParticlesAt(float time) const {
  int n = 0;
  for (const HeldEffect& e : held) n += detail::Holds(e, time) ? e.particles : 0;
  return n;
}

int ClientPool::BeamsAt(float time) const {
  int n = 0;
  for (const HeldEffect& e : held) n += detail::Holds(e, time) ? e.beams : 0;
  return n;
}

}  // namespace sim
