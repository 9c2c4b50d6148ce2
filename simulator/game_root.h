// File helpers for the server's temporary game root.
#ifndef TESSARY_SIMULATOR_GAME_ROOT_H
#define TESSARY_SIMULATOR_GAME_ROOT_H

#include <string>

#include "simulator/records.h"

namespace sim {
namespace detail {

std::string MakeTempRoot();
void RemoveTree(const std::string& root);
void MakeDirs(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);
bool ReadFile(const std::string& path, Bytes* out);
bool FileExists(const std::string& path);
void WriteDummyModel(const std::string& path);

}  // namespace detail
}  // namespace sim

#endif
