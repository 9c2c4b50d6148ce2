// The plain driver: without clang's fuzzer runtime, a target replays every
// file of its corpus folders (or of the folders and files named on the
// command line) through LLVMFuzzerTestOneInput, once each.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool IsDirectory(const std::string& path) {
  struct stat sb;
  return stat(path.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode);
}

// Absolute, because the target moves into a game root of its own.
std::string Absolute(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

void CollectInputs(const std::string& path, std::vector<std::string>* files) {
  std::string absolute = Absolute(path);
  if (absolute.empty()) return;   // an optional folder that is absent
  if (!IsDirectory(absolute)) {
    files->push_back(absolute);
    return;
  }
  std::vector<std::string> found;
  DIR* dir = opendir(absolute.c_str());
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    std::string full = absolute + "/" + name;
    if (!IsDirectory(full)) found.push_back(full);
  }
  closedir(dir);
  std::sort(found.begin(), found.end());
  files->insert(files->end(), found.begin(), found.end());
}

std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) parts.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::vector<uint8_t> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> roots;
  for (int i = 1; i < argc; i++) roots.push_back(argv[i]);
  if (roots.empty()) roots = SplitList(TESSARY_FUZZ_DEFAULT_INPUTS);
  std::vector<std::string> files;
  for (const std::string& root : roots) CollectInputs(root, &files);
  if (files.empty()) {
    std::fprintf(stderr, "no input to replay in:");
    for (const std::string& root : roots) std::fprintf(stderr, " %s", root.c_str());
    std::fprintf(stderr, "\n");
    return 1;
  }
  for (const std::string& file : files) {
    std::vector<uint8_t> bytes = ReadWhole(file);
    std::fprintf(stderr, "replaying %s (%zu bytes)\n", file.c_str(), bytes.size());
    // An empty vector's data() may be null; libFuzzer never passes null.
    static const uint8_t kNone[1] = {0};
    LLVMFuzzerTestOneInput(bytes.empty() ? kNone : bytes.data(), bytes.size());
  }
  std::printf("replayed %zu inputs\n", files.size());
  return 0;
}
