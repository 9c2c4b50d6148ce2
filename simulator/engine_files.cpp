// The engine's file loader, resolved against the game directory.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "simulator/engine.h"
#include "simulator/fatal.h"

namespace sim {
namespace detail {
namespace {

// Serves whole files to callers as heap buffers and reports file sizes and the game directory. A
// load looks in loaderOverrides first and then on disk under gameDirAbs, and its outcome goes into
// fileLoads. Buffers handed out are tracked in loadedFiles until EngineFreeFile takes them back,
// so each load that succeeds should be paired with one free.
std::string GamePath(const State& st, const char* relative) { return st.gameDirAbs + "/" + relative; }

unsigned char* EngineLoadFileForMe(char* filename, int* length) {
  State& st = Current();
  if (filename == nullptr) Fatal("LoadFileForMe: NULL file name");
  // The length is zeroed up front so that the not-found return below leaves it at 0.
  if (length != nullptr) *length = 0;
  // Overrides are matched on the exact name the caller passed, before any path is built, and win
  // over a file on disk.
  auto replaced = st.loaderOverrides.find(filename);
  if (replaced != st.loaderOverrides.end()) {
    const std::vector<uint8_t>& bytes = replaced->second;
    // One extra byte holds a terminator so the content can be read as a C string. It is not
    // counted in length: 10 bytes of content take an 11-byte buffer and report 10.
    unsigned char* copy = static_cast<unsigned char*>(malloc(bytes.size() + 1));
    if (!bytes.empty()) memcpy(copy, bytes.data(), bytes.size());
    copy[bytes.size()] = '\0';
    if (length != nullptr) *length = static_cast<int>(bytes.size());
    st.fileLoads.push_back(FileLoad{filename, true, static_cast<int>(bytes.size())});
    st.loadedFiles.insert(copy);
    return copy;
  }
  // A folder is no file: the engine's loader finds nothing there.
  struct stat info;
  bool regular = stat(GamePath(st, filename).c_str(), &info) == 0 && S_ISREG(info.st_mode);
  FILE* f = regular ? fopen(GamePath(st, filename).c_str(), "rb") : nullptr;
  if (f == nullptr) {
    st.fileLoads.push_back(FileLoad{filename, false, 0});
    return nullptr;
  }
  fseek(f, 0, SEEK_END);
  long size = ftell(f);
  fseek(f, 0, SEEK_SET);
  unsigned char* buffer = static_cast<unsigned char*>(malloc(static_cast<size_t>(size) + 1));
  size_t got = fread(buffer, 1, static_cast<size_t>(size), f);
  fclose(f);
  // The terminator goes after the bytes really read, so a short read still ends properly and
  // reports its true length.
  buffer[got] = '\0';
  if (length != nullptr) *length = static_cast<int>(got);
  st.fileLoads.push_back(FileLoad{filename, true, static_cast<int>(got)});
  st.loadedFiles.insert(buffer);
  return buffer;
}

void EngineFreeFile(void* buffer) {
  State& st = Current();
  if (buffer == nullptr) return;
  // Erasing the pointer both checks and ends its ownership: freeing the same buffer twice, or one
  // from elsewhere, stops here before free is reached.
  if (st.loadedFiles.erase(buffer) == 0) Fatal("FreeFile: %p was not handed out by LoadFileForMe", buffer);
  free(buffer);
}

void EngineGetGameDir(char* out) {
  State& st = Current();
  const ServerOptions& o = st.options;
  std::string text;
  // A non-empty gameDirReport is given out as it stands, and gameDirForm is then ignored.
  if (!o.gameDirReport.empty()) {
    text = o.gameDirReport;
  } else {
    switch (o.gameDirForm) {
      case GameDirForm::Name: text = o.gameDir; break;
      case GameDirForm::NameWithSlash: text = o.gameDir + "/"; break;
      case GameDirForm::FullPath: text = st.gameDirAbs; break;
      case GameDirForm::FullPathWithSlash: text = st.gameDirAbs + "/"; break;
      case GameDirForm::FullPathBackslash: text = st.root + "\\" + o.gameDir + "\\"; break;
    }
  }
  // The text is cut to 259 characters, so with its terminator it takes at most kMaxPath (260)
  // bytes. The caller's buffer must have room for that, since its size is not passed in.
  if (text.size() >= static_cast<size_t>(kMaxPath)) text.resize(kMaxPath - 1);
  memcpy(out, text.c_str(), text.size() + 1);
}

int EngineGetFileSize(char* filename) {
  State& st = Current();
  struct stat sb;
  // A folder is no file here either.
  if (filename == nullptr || stat(GamePath(st, filename).c_str(), &sb) != 0 || !S_ISREG(sb.st_mode)) return -1;
  return static_cast<int>(sb.st_size);
}

}  // namespace

void InstallFileFunctions(void** table) {
  table[hlabi::eng::pfnLoadFileForMe] = reinterpret_cast<void*>(&EngineLoadFileForMe);
  table[hlabi::eng::pfnFreeFile] = reinterpret_cast<void*>(&EngineFreeFile);
  table[hlabi::eng::pfnGetGameDir] = reinterpret_cast<void*>(&EngineGetGameDir);
  table[hlabi::eng::pfnGetFileSize] = reinterpret_cast<void*>(&EngineGetFileSize);
}

}  // namespace detail
}  // namespace sim
