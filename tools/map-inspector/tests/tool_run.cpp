/*
 * Runs programs through the shell, keeps what they print and how they ended, and does the tests'
 * file work. RunTool and RunPython both go through RunProgram, which reads stdout from a pipe and
 * stderr from a file in its own TempDir. ExpectUsageErrors and Blocks start a new process for each
 * argument list.
 */
#include "tool_run.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace maptest {

namespace {

// Single quotes keep all but the quote itself literal, so a quote closes the string, adds an
// escaped one and reopens it: a'b becomes 'a'\''b'.
std::string ShellQuoted(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args) {
  TempDir scratch;
  const std::string errPath = scratch.File("stderr");
  std::string command = ShellQuoted(program);
  for (const std::string& arg : args) command += " " + ShellQuoted(arg);
  // popen gives back one stream, so stderr goes to a file. With stdin empty, a program that reads
  // it meets end of file instead of waiting.
  command += " 2>" + ShellQuoted(errPath) + " </dev/null";
  ToolRun run;
  std::FILE* pipe = popen(command.c_str(), "r");
  // The status is still -1 here, which no finished program gives.
  if (pipe == nullptr) return run;
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) run.out.append(chunk, got);
  const int status = pclose(pipe);
  // A shell that waited for a killed program exits with 128 + signal itself; one replaced by the
  // program shows the signal here. Signal 11 gives 139 either way.
  if (WIFEXITED(status))
    run.status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    run.status = 128 + WTERMSIG(status);
  run.err = ReadText(errPath);
  return run;
}

ToolRun RunTool(const std::vector<std::string>& args) { return RunProgram(TESSARY_MAP_TOOL, args); }

ToolRun RunPython(const std::string& script, const std::vector<std::string>& args) {
  std::vector<std::string> all = {std::string(TESSARY_MAP_TEST_SCRIPTS) + "/" + script};
  all.insert(all.end(), args.begin(), args.end());
  return RunProgram("python3", all);
}

std::string BundledMap() { return std::string(TESSARY_BUNDLED_MAPS) + "/tessary_box.bsp"; }
std::string SharedMapsDir() { return TESSARY_SHARED_MAPS; }

std::vector<std::string> SharedMapPaths() {
  std::vector<std::string> maps;
  for (const auto& entry : std::filesystem::directory_iterator(SharedMapsDir()))
    if (entry.path().extension() == ".bsp") maps.push_back(entry.path().string());
  // Directory iteration has no fixed order.
  std::sort(maps.begin(), maps.end());
  return maps;
}
bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

// A file that can't be opened reads as empty.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  const std::string text = ReadText(path);
  return std::vector<uint8_t>(text.begin(), text.end());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/tessary-map-test-XXXXXX";
  // mkdtemp overwrites the X's in place, so it needs a writable, terminated buffer.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) != nullptr) path_ = buffer.data();
}

TempDir::~TempDir() {
  // The error code keeps remove_all from throwing out of the destructor. An empty path_ means no
  // directory was made.
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a newline still counts, while a final newline adds no empty line:
    // "a\n\nb\n" gives "a", "" and "b".
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string LineStarting(const std::string& text, const std::string& prefix) {
  std::string found;
  int matches = 0;
  for (const std::string& line : Lines(text))
    if (line.compare(0, prefix.size(), prefix) == 0) {
      found = line;
      ++matches;
    }
  return matches == 1 ? found : std::string();
}

void ExpectUsageErrors(const std::vector<std::vector<std::string>>& cases, const std::string& output) {
  const std::string usage = LineStarting(RunTool({}).err, "usage:");
  // Leaves only this function; the calling test runs on.
  ASSERT_FALSE(usage.empty());
  for (const std::vector<std::string>& args : cases) {
    const ToolRun run = RunTool(args);
    std::string line;
    for (const std::string& a : args) line += " " + a;
    EXPECT_EQ(run.status, 2) << line;
    EXPECT_EQ(run.err, usage + "\n") << line;
    EXPECT_EQ(run.out, "") << line;
    EXPECT_FALSE(FileExists(output)) << line;
  }
}

std::string Blocks(const std::vector<std::vector<std::string>>& runs) {
  std::string text;
  for (const std::vector<std::string>& args : runs) {
    const ToolRun alone = RunTool(args);
    // The output's own newline ends its last line, so one more makes the blank line. A run with no
    // output adds nothing.
    if (!alone.out.empty()) text += alone.out + "\n";
  }
  return text;
}

}  // namespace maptest
