#include "engine_bridge.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/services.h"
#include "shell/settings.h"

namespace mapinspect {

namespace {

std::string g_ConsoleLine;

// The engine hands out a heap copy of the whole file and takes it back
// through FreeFile.
byte* LoadFileFromDisk(const char* filename, int* length) {
  if (length != nullptr) *length = 0;
  std::FILE* file = std::fopen(filename, "rb");
  if (file == nullptr) return nullptr;
  std::string bytes;
  char chunk[1 << 16];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  // The engine's length is an int; a larger file is not a map it would load.
  if (failed || bytes.size() > 0x7FFFFFFF) return nullptr;
  byte* image = static_cast<byte*>(std::malloc(bytes.size() + 1));
  if (image == nullptr) return nullptr;
  std::memcpy(image, bytes.data(), bytes.size());
  image[bytes.size()] = 0;
  if (length != nullptr) *length = static_cast<int>(bytes.size());
  return image;
}

void FreeLoadedFile(void* buffer) { std::free(buffer); }

void KeepConsoleLine(const char* text) {
  g_ConsoleLine = text;
  while (!g_ConsoleLine.empty() && (g_ConsoleLine.back() == '\n' || g_ConsoleLine.back() == '\r'))
    g_ConsoleLine.pop_back();
}

// No server console here: every setting reads as its registered default.
const char* DefaultSetting(const char* name) {
  for (const cvar_t& setting : g_Settings)
    if (std::strcmp(setting.name, name) == 0) return setting.string;
  return "";
}

}  // namespace

void InstallEngineBridge() {
  g_engfuncs.pfnLoadFileForMe = LoadFileFromDisk;
  g_engfuncs.pfnFreeFile = FreeLoadedFile;
  g_engfuncs.pfnServerPrint = KeepConsoleLine;
  g_engfuncs.pfnCVarGetString = DefaultSetting;
}

std::string TakeConsoleLine() {
  std::string line;
  line.swap(g_ConsoleLine);
  return line;
}

}  // namespace mapinspect
