// Engine strings: string_t is an offset from pStringBase. The pool is one
// mapping made before the plugin is loaded, so on x86_64 the plugin's own
// static texts usually lie within the +-2 GiB a string_t can reach.
#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include <cstdint>
#include <cstring>

#include "simulator/engine.h"
#include "simulator/fatal.h"
#include "simulator/raw.h"

namespace sim {
namespace detail {

namespace {
constexpr size_t kPoolBytes = 16u << 20;
}

const size_t kStringFields[] = {
    hlabi::entvars::classname, hlabi::entvars::globalname, hlabi::entvars::model,   hlabi::entvars::viewmodel,
    hlabi::entvars::weaponmodel, hlabi::entvars::target,   hlabi::entvars::targetname, hlabi::entvars::netname,
    hlabi::entvars::message,   hlabi::entvars::noise,      hlabi::entvars::noise1,  hlabi::entvars::noise2,
    hlabi::entvars::noise3,
};
const char* const kStringFieldNames[] = {
    "classname", "globalname", "model",   "viewmodel", "weaponmodel", "target", "targetname",
    "netname",   "message",    "noise",   "noise1",    "noise2",      "noise3",
};
const int kStringFieldCount = sizeof kStringFields / sizeof kStringFields[0];

void CreateStringPool(State& st) {
#if defined(_WIN32)
  void* p = VirtualAlloc(nullptr, kPoolBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (p == nullptr) Fatal("cannot map the engine string pool");
#else
  // Shared libraries load near the top of the address space; 32 TiB is out
  // of a string_t's reach from there. Only a hint: tests check the distance.
  void* hint = nullptr;
#if UINTPTR_MAX > 0xFFFFFFFFu
  if (st.options.farStringPool) hint = reinterpret_cast<void*>(uintptr_t(1) << 45);
#endif
  void* p = mmap(hint, kPoolBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) Fatal("cannot map the engine string pool");
#endif
  st.stringBase = static_cast<char*>(p);
  st.stringCapacity = kPoolBytes;
  st.stringBase[0] = '\0';   // string_t 0 reads as ""
  st.stringUsed = 1;
}

void DestroyStringPool(State& st) {
#if defined(_WIN32)
  if (st.stringBase != nullptr) VirtualFree(st.stringBase, 0, MEM_RELEASE);
#else
  if (st.stringBase != nullptr) munmap(st.stringBase, st.stringCapacity);
#endif
  st.stringBase = nullptr;
}

namespace {

// The character a backslash and its successor stand for in engine strings,
// or 0 when the pair is copied unchanged.
char Escaped(StringEscapes rules, char next) {
  if (next == 'n') return '\n';
  if (rules == StringEscapes::Xash && next == 'r') return '\r';
  if (rules == StringEscapes::Xash && next == 't') return '\t';
  if (rules == StringEscapes::Original && next != '\0') return '\\';   // the successor is swallowed
  return 0;
}

}  // namespace

int32_t AllocEngineString(State& st, const char* text) {
  size_t n = strlen(text);
  if (st.stringUsed + n + 1 > st.stringCapacity) Fatal("engine string pool is full");
  char* out = st.stringBase + st.stringUsed;
  size_t j = 0;
  for (size_t i = 0; i < n; ++i) {
    char replacement = text[i] == '\\' ? Escaped(st.options.stringEscapes, text[i + 1]) : 0;
    if (replacement != 0) {
      out[j++] = replacement;
      ++i;
    } else {
      out[j++] = text[i];
    }
  }
  out[j++] = '\0';
  st.stringUsed += j;
  return static_cast<int32_t>(out - st.stringBase);
}

const char* ResolveString(const State& st, int32_t value) { return st.stringBase + value; }

bool InStringPool(const State& st, uintptr_t address) {
  uintptr_t base = reinterpret_cast<uintptr_t>(st.stringBase);
  return address >= base && address < base + st.stringUsed;
}

bool PointerToString(const State& st, const char* text, int32_t* out) {
  intptr_t diff = reinterpret_cast<intptr_t>(text) - reinterpret_cast<intptr_t>(st.stringBase);
  if (diff < INT32_MIN || diff > INT32_MAX) return false;
  *out = static_cast<int32_t>(diff);
  return true;
}

namespace {

bool InPlugin(const State& st, uintptr_t address) {
  return !st.plugin.closed && address >= st.plugin.rangeBegin && address < st.plugin.rangeEnd;
}

// Only memory known to be mapped is read: the pool and the loaded plugin.
std::string ReadableText(const State& st, uintptr_t address) {
  uintptr_t limit = 0;
  if (InStringPool(st, address)) {
    limit = reinterpret_cast<uintptr_t>(st.stringBase) + st.stringUsed;
  } else if (InPlugin(st, address)) {
    limit = st.plugin.rangeEnd;
  } else {
    return "<not read: outside the pool and the plugin>";
  }
  const char* p = reinterpret_cast<const char*>(address);
  return std::string(p, strnlen(p, limit - address));
}

}  // namespace

void RecordEngineString(State& st, const std::string& where, const char* text) {
  uintptr_t address = reinterpret_cast<uintptr_t>(text);
  st.engineStrings.push_back(EngineString{where, address, ReadableText(st, address)});
}

void ScanEntityStrings(State& st, const char* when) {
  for (int i = 0; i < st.numEdicts; ++i) {
    if (!EdictInUse(st, i)) continue;
    const unsigned char* v = VarsAt(st, i);
    for (int f = 0; f < kStringFieldCount; ++f) {
      int32_t value = Load<int32_t>(v, kStringFields[f]);
      int32_t& seen = st.seenStrings[static_cast<size_t>(i) * kStringFieldCount + f];
      if (value == seen) continue;
      seen = value;
      if (value == 0) continue;
      const char* text = ResolveString(st, value);
      if (InStringPool(st, reinterpret_cast<uintptr_t>(text))) continue;
      RecordEngineString(st, std::string(kStringFieldNames[f]) + " of #" + std::to_string(i) + " after " + when, text);
    }
  }
}

}  // namespace detail
}  // namespace sim
