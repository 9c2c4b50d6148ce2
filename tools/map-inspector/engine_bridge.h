// The few engine services the plugin's map code calls, served outside the
// game: files from the real file system, console lines kept for the caller,
// settings at their defaults.
#pragma once

#include <string>

namespace mapinspect {

// Fills the engine table entries that LoadMapFile and RebuildTypeTables use.
void InstallEngineBridge();

// The last line the plugin printed on the console since the previous call,
// without its newline; empty when it printed nothing.
std::string TakeConsoleLine();

}  // namespace mapinspect
