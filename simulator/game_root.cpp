// The per-server temporary game root and the files tests put into it.
#include "simulator/game_root.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <direct.h>
#include <windows.h>

#include <filesystem>
#else
#include <ftw.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "simulator/fatal.h"

namespace sim {
namespace detail {

#if defined(_WIN32)

// A new folder in the user's temp folder, written with forward slashes like
// every path the simulator joins to it.
std::string MakeTempRoot() {
  char temp[MAX_PATH + 1];
  DWORD n = GetTempPathA(sizeof temp, temp);
  if (n == 0 || n > MAX_PATH) Fatal("GetTempPath failed");
  std::string base(temp, n);
  for (char& c : base) {
    if (c == '\\') c = '/';
  }
  if (base.back() != '/') base += '/';
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    char name[64];
    snprintf(name, sizeof name, "tessary-sim-%lu-%lu-%u", static_cast<unsigned long>(GetCurrentProcessId()),
             static_cast<unsigned long>(GetTickCount()), attempt);
    std::string root = base + name;
    if (CreateDirectoryA(root.c_str(), nullptr)) return root;
    if (GetLastError() != ERROR_ALREADY_EXISTS) Fatal("cannot create %s", root.c_str());
  }
  Fatal("no unused temp folder name under %s", base.c_str());
}

void RemoveTree(const std::string& root) {
  if (root.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

#else

std::string MakeTempRoot() {
  char pattern[] = "/tmp/tessary-sim-XXXXXX";
  if (mkdtemp(pattern) == nullptr) Fatal("mkdtemp failed");
  return pattern;
}

namespace {

int RemoveOne(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

}  // namespace

void RemoveTree(const std::string& root) {
  if (root.empty()) return;
  nftw(root.c_str(), &RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

#endif

namespace {

// True when the folder is there afterwards, made now or before.
bool MakeDir(const std::string& path) {
#if defined(_WIN32)
  // A drive ("C:") cannot be made, only found.
  if (path.size() == 2 && path[1] == ':') return true;
  return _mkdir(path.c_str()) == 0 || errno == EEXIST;
#else
  return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
#endif
}

}  // namespace

void MakeDirs(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      std::string part = path.substr(0, i);
      if (!MakeDir(part)) Fatal("mkdir %s failed", part.c_str());
    }
  }
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  size_t slash = path.rfind('/');
  if (slash != std::string::npos) MakeDirs(path.substr(0, slash));
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) Fatal("cannot write %s", path.c_str());
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

bool ReadFile(const std::string& path, Bytes* out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

bool FileExists(const std::string& path) {
  struct stat sb;
  return stat(path.c_str(), &sb) == 0;
}

// A studio model header magic is enough: the engine here only checks that the file exists.
void WriteDummyModel(const std::string& path) { WriteFile(path, Bytes{'I', 'D', 'S', 'T', 10, 0, 0, 0}); }

}  // namespace detail
}  // namespace sim
