// Runs tessary-map (and the helper scripts) as a subprocess, and the file
// chores the tests share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace maptest {

struct ToolRun {
  int status = -1;       // exit status; 128 + signal when killed by one
  std::string out;       // standard output
  std::string err;       // standard error
};

// Runs the program with the arguments, each passed to the shell quoted.
ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args);
ToolRun RunTool(const std::vector<std::string>& args);   // the tessary-map under test
ToolRun RunPython(const std::string& script, const std::vector<std::string>& args);   // a script in tests/

std::string BundledMap();   // maps/tessary_box.bsp
std::string SharedMapsDir();
// The .bsp files in SharedMapsDir(), by name.
std::vector<std::string> SharedMapPaths();
bool FileExists(const std::string& path);

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// A fresh directory, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Each of the argument lists is refused as a usage error: status 2, the
// usage line alone on stderr, nothing on stdout and `output` never made.
void ExpectUsageErrors(const std::vector<std::vector<std::string>>& cases, const std::string& output);

// What `check` or `fill` prints for each map alone, each followed by a
// blank line, as a batch prints them.
std::string Blocks(const std::vector<std::vector<std::string>>& runs);

// The lines of a text, without their newlines.
std::vector<std::string> Lines(const std::string& text);
// The one line that starts with prefix; empty when none or several do.
std::string LineStarting(const std::string& text, const std::string& prefix);

}  // namespace maptest
