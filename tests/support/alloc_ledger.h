// Who made a heap allocation: the ledger that the allocator hooks of
// alloc_interpose.h feed while a test watches the plugin.
//
// An allocation is judged by the code on the stack when it was made, from the
// allocator outwards: the watch's own frames and library frames (libc,
// libstdc++, the sanitizer runtime, the unwinder) pass; the first frame of the
// plugin makes it the plugin's, the first frame of the test program (the
// simulated engine, host and game, gtest) makes it theirs. An engine function
// that the plugin called allocates freely: the program's frame comes first.
// Inside an fopen that the plugin called, the C library's allocations are the
// platform's: reported, not failed.
//
// Include this header and alloc_interpose.h in one test program only: they
// define the allocator.
#ifndef TESSARY_TESTS_SUPPORT_ALLOC_LEDGER_H
#define TESSARY_TESTS_SUPPORT_ALLOC_LEDGER_H

#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// The watch's own code goes into one section, so that its frames can be told
// apart wherever the compiler put them.
#define ALLOC_WATCH_CODE __attribute__((section("tessary_alloc_watch"), noinline, used))
extern "C" char __start_tessary_alloc_watch[];
extern "C" char __stop_tessary_alloc_watch[];

namespace alloc {

enum class Place { Watch, Plugin, Program, Library };

enum class Verdict {
  Plugin,             // counts against the plugin
  PluginFileOpen,     // the C library's, inside an fopen of the plugin
  EngineUnderPlugin,  // the simulated engine's, called from the plugin
  Elsewhere,          // no plugin code on the stack
};

inline const char* VerdictName(Verdict v) {
  switch (v) {
    case Verdict::Plugin: return "plugin";
    case Verdict::PluginFileOpen: return "fopen of the plugin";
    case Verdict::EngineUnderPlugin: return "engine under the plugin";
    case Verdict::Elsewhere: return "elsewhere";
  }
  return "?";
}

// places[0] is the innermost frame.
inline Verdict Judge(const Place* places, int count, bool inPluginFileOpen) {
  for (int i = 0; i < count; i++) {
    if (places[i] == Place::Watch || places[i] == Place::Library) continue;
    if (places[i] == Place::Plugin) return inPluginFileOpen ? Verdict::PluginFileOpen : Verdict::Plugin;
    for (int j = i + 1; j < count; j++)
      if (places[j] == Place::Plugin) return Verdict::EngineUnderPlugin;
    return Verdict::Elsewhere;
  }
  return Verdict::Elsewhere;
}

enum { kStackDepth = 48, kKept = 64 };

struct Allocation {
  Verdict verdict = Verdict::Elsewhere;
  size_t bytes = 0;
  const char* step = "";
  int depth = 0;
  uintptr_t pc[kStackDepth] = {};
};

// Fixed storage: nothing in here may allocate while it records.
struct Ledger {
  bool armed = false;
  const char* pluginPath = "";
  const char* step = "";
  uintptr_t programBegin = 0, programEnd = 0;
  long counts[4] = {0, 0, 0, 0};   // by Verdict
  int kept = 0;
  Allocation allocations[kKept];   // the plugin's and the fopen ones, first kKept
};

// Constant-initialized, so that the first allocation finds it ready.
inline Ledger g_Ledger;
inline Ledger& TheLedger() { return g_Ledger; }

// Set while an fopen that the plugin called runs.
static thread_local bool t_InPluginFileOpen = false;
inline bool& InPluginFileOpen() { return t_InPluginFileOpen; }

inline int FindProgram(struct dl_phdr_info* info, size_t, void* data) {
  Ledger* l = static_cast<Ledger*>(data);
  uintptr_t lo = UINTPTR_MAX, hi = 0;
  for (int i = 0; i < info->dlpi_phnum; i++) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    uintptr_t b = info->dlpi_addr + ph.p_vaddr, e = b + ph.p_memsz;
    if (b < lo) lo = b;
    if (e > hi) hi = e;
  }
  l->programBegin = lo;
  l->programEnd = hi;
  return 1;   // the program comes first
}

// A return address points behind its call; one byte back is inside the caller.
inline Place PlaceOf(uintptr_t pc) {
  uintptr_t at = pc - 1;
  const Ledger& l = TheLedger();
  if (at >= (uintptr_t)__start_tessary_alloc_watch && at < (uintptr_t)__stop_tessary_alloc_watch) return Place::Watch;
  if (at >= l.programBegin && at < l.programEnd) return Place::Program;
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(at), &info) != 0 && info.dli_fname != nullptr &&
      std::strcmp(info.dli_fname, l.pluginPath) == 0)
    return Place::Plugin;
  return Place::Library;
}

static ALLOC_WATCH_CODE void Record(size_t bytes) {
  Ledger& l = TheLedger();
  void* frames[kStackDepth];
  int depth = backtrace(frames, kStackDepth);
  Place places[kStackDepth];
  for (int i = 0; i < depth; i++) places[i] = PlaceOf(reinterpret_cast<uintptr_t>(frames[i]));
  Verdict v = Judge(places, depth, InPluginFileOpen());
  l.counts[static_cast<int>(v)]++;
  if ((v != Verdict::Plugin && v != Verdict::PluginFileOpen) || l.kept >= kKept) return;
  Allocation& a = l.allocations[l.kept++];
  a.verdict = v;
  a.bytes = bytes;
  a.step = l.step;
  a.depth = depth;
  for (int i = 0; i < depth; i++) a.pc[i] = reinterpret_cast<uintptr_t>(frames[i]);
}

// What one step allocated.
struct Tally {
  long plugin = 0, fileOpen = 0, engine = 0;
  std::vector<Allocation> kept;
};

// Learns where the program and the plugin are; PlaceOf needs it.
inline void Prepare(const char* pluginPath) {
  Ledger& l = TheLedger();
  l.pluginPath = pluginPath;
  if (l.programEnd == 0) dl_iterate_phdr(&FindProgram, &l);
  // The first backtrace loads the unwinder, which allocates.
  void* warm[4];
  backtrace(warm, 4);
}

inline void Arm(const char* pluginPath) {
  Prepare(pluginPath);
  TheLedger().armed = true;
}

inline void Disarm() { TheLedger().armed = false; }

inline void BeginStep(const char* step) {
  Ledger& l = TheLedger();
  l.step = step;
  for (long& c : l.counts) c = 0;
  l.kept = 0;
}

inline Tally EndStep() {
  Ledger& l = TheLedger();
  bool wasArmed = l.armed;
  l.armed = false;
  Tally t;
  t.plugin = l.counts[static_cast<int>(Verdict::Plugin)];
  t.fileOpen = l.counts[static_cast<int>(Verdict::PluginFileOpen)];
  t.engine = l.counts[static_cast<int>(Verdict::EngineUnderPlugin)];
  t.kept.assign(l.allocations, l.allocations + l.kept);
  l.armed = wasArmed;
  return t;
}

// One line per frame: the plugin's as offsets into its file (for addr2line),
// the libraries' by their exported names.
inline std::string Describe(const Allocation& a) {
  std::string out;
  char line[512];
  std::snprintf(line, sizeof(line), "  %zu bytes (%s) during \"%s\":\n", a.bytes, VerdictName(a.verdict), a.step);
  out += line;
  for (int i = 0; i < a.depth; i++) {
    Place p = PlaceOf(a.pc[i]);
    if (p == Place::Watch) continue;
    Dl_info info;
    bool known = dladdr(reinterpret_cast<void*>(a.pc[i] - 1), &info) != 0;
    uintptr_t base = known ? reinterpret_cast<uintptr_t>(info.dli_fbase) : 0;
    const char* where = p == Place::Plugin ? "plugin" : p == Place::Program ? "program" : "library";
    const char* file = known && info.dli_fname ? std::strrchr(info.dli_fname, '/') : nullptr;
    std::snprintf(line, sizeof(line), "    %-8s %s+0x%lx %s\n", where, file ? file + 1 : "?",
                  static_cast<unsigned long>(a.pc[i] - base),
                  known && info.dli_sname && p != Place::Plugin ? info.dli_sname : "");
    out += line;
    if (p == Place::Program) break;   // the rest is the test's own
  }
  return out;
}

}  // namespace alloc

#endif
