/*
 * Turns the names given into a list of BatchItem and then gives each item the path of its result.
 * Files are told apart by device and inode, not by how their path is spelled, so links and second
 * paths to one file are noticed. ListMaps comes first, and PlaceOutputs then works on its items in
 * place. An item that cannot be done is kept with its refusal set, so it still shows up in the
 * results.
 */
#include "batch_maps.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>

#include "file_name.h"

namespace mapinspect {

namespace {

using FileId = std::pair<dev_t, ino_t>;

// stat follows symbolic links, so a link and its target give the same id, as do two hard links.
// *id is left alone on failure.
bool IdOf(const std::string& path, FileId* id) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return false;
  *id = FileId(info.st_dev, info.st_ino);
  return true;
}

// The name needs something before the ending: "a.BSP" passes, ".bsp" does not. tolower takes an
// unsigned char because a negative value is undefined for it.
bool EndsWithBsp(const std::string& name) {
  if (name.size() <= 4) return false;
  std::string tail = name.substr(name.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return tail == ".bsp";
}

// "maps" and "maps/" both give "maps/a.bsp"; an empty folder gives the bare name.
std::string Joined(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The .bsp files in folder, by name; false with a reason when it cannot be read.
bool MapsIn(const std::string& folder, std::vector<std::string>* maps, std::string* error) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    *error = "cannot read the folder " + folder + ": " + std::strerror(errno);
    return false;
  }
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // A subfolder is passed over even when its name ends in .bsp, and folders are not searched
    // deeper.
    if (EndsWithBsp(name) && !IsFolder(Joined(folder, name))) names.push_back(name);
  }
  closedir(dir);
  // readdir promises no order; sorting makes the batch run the same way each time.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) maps->push_back(Joined(folder, name));
  if (names.empty()) *error = folder + " holds no .bsp file";
  return !names.empty();
}

}  // namespace

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<BatchItem> ListMaps(const std::vector<std::string>& names, std::vector<std::string>* repeats) {
  std::vector<BatchItem> items;
  std::map<FileId, std::string> seen;
  for (const std::string& name : names) {
    std::vector<std::string> maps;
    std::string error;
    if (!IsFolder(name)) {
      maps.push_back(name);
    } else if (!MapsIn(name, &maps, &error)) {
      // The folder itself stands in the list as the refused item.
      items.push_back(BatchItem{name, "", error});
      continue;
    }
    for (const std::string& map : maps) {
      FileId id;
      // A map that cannot be opened is left to its verb to say why.
      if (IdOf(map, &id)) {
        // emplace leaves an existing entry as it is, so on a repeat first.first still points at
        // the path that came first, which the message names.
        const auto first = seen.emplace(id, map);
        if (!first.second) {
          repeats->push_back(map + " is " + first.first->second + " again: it is done once");
          continue;
        }
      }
      items.push_back(BatchItem{map, "", ""});
    }
  }
  return items;
}

bool PlaceOutputs(const std::string& folder, std::vector<BatchItem>* items, std::string* error) {
  std::error_code failed;
  struct stat info;
  if (stat(folder.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
    *error = folder + " is not a folder: with many maps -o names the folder of the results";
    return false;
  }
  if (!IsFolder(folder) && !std::filesystem::create_directories(folder, failed)) {
    *error = "cannot make the folder " + folder + ": " + failed.message();
    return false;
  }
  // The inputs are gathered in full before a result is placed, since the result of the first map
  // may fall on the last one given.
  std::map<FileId, std::string> inputs;
  for (const BatchItem& item : *items) {
    FileId id;
    if (item.refusal.empty() && IdOf(item.map, &id)) inputs.emplace(id, item.map);
  }
  std::map<std::string, std::string> taken;   // result -> the map it is of
  for (BatchItem& item : *items) {
    if (!item.refusal.empty()) continue;
    item.output = Joined(folder, FileName(item.map));
    FileId id;
    // A result that does not exist yet has no id and so cannot be an input. An existing file that
    // is not among the inputs is accepted.
    const auto input = IdOf(item.output, &id) ? inputs.find(id) : inputs.end();
    // With a/x.bsp and b/x.bsp both results would be x.bsp in the folder: the first takes the path
    // and the second is refused.
    const auto earlier = taken.find(item.output);
    if (input != inputs.end())
      item.refusal = item.output + " is the map " + input->second + ": nothing is written over a map given";
    else if (earlier != taken.end())
      item.refusal = item.output + " is the result of " + earlier->second + " already: " + item.map + " not done";
    else
      taken.emplace(item.output, item.map);
  }
  return true;
}

}  // namespace mapinspect
