// Calling the simulated engine through the table a plugin gets, by slot.
#ifndef TESSARY_SIMULATOR_TESTS_ENGINE_CALLS_H
#define TESSARY_SIMULATOR_TESTS_ENGINE_CALLS_H

#include <string>

#include "simulator/sim.h"

namespace simtest {

template <typename Fn>
Fn Eng(const sim::Server& s, int slot) {
  return reinterpret_cast<Fn>(s.EngineTable()[slot]);
}

template <typename Fn>
Fn Mutil(const sim::Server& s, int slot) {
  return reinterpret_cast<Fn>(s.MutilTable()[slot]);
}

using MessageBeginFn = void (*)(int, int, const float*, void*);
using MessageEndFn = void (*)();
using WriteIntFn = void (*)(int);
using WriteFloatFn = void (*)(float);
using WriteStringFn = void (*)(const char*);
using RegUserMsgFn = int (*)(const char*, int);
using GetUserMsgIdFn = int (*)(const void*, const char*, int*);

inline std::string BundledMap(const char* file) { return std::string(TESSARY_BUNDLED_MAPS) + "/" + file; }

// A server with tessary_box loaded.
inline void LoadBox(sim::Server& s) {
  s.AddMapFile(BundledMap("tessary_box.bsp"));
  s.LoadMap("tessary_box");
}

}  // namespace simtest

#endif
