// The per-server temporary game root and the files tests put into it.
#include "simulator/game_root.h"

#include <ftw.h>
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

void MakeDirs(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      std::string part = path.substr(0, i);
      if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) Fatal("mkdir %s failed", part.c_str());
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
