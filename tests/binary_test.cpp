// The built plugin as the server's dynamic loader sees it: what it exports,
// which libraries it pulls in, and how new a glibc it asks for. A server runs
// whatever C library its distribution shipped, often an old one.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/wait.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What a tool printed and its exit code. A status of -1 means there is no exit code: the pipe
// could not be opened, or the tool did not end by exiting.
struct CommandResult {
  std::string output;
  int status;
};

CommandResult RunOnPlugin(const std::string &tool) {
  // The path macro is a string literal that joins its neighbours. The quotes keep a path with
  // spaces in one piece, and error output is merged in so that a failed assertion can show why the
  // tool failed.
  std::string command = tool + " '" TESSARY_PLUGIN_PATH "' 2>&1";
  CommandResult result{"", -1};
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), pipe)) > 0) result.output.append(chunk, n);
  int status = pclose(pipe);
  // pclose returns a wait status and not an exit code, so it has to be unpacked. A tool ended by a
  // signal gives -1 and fails the status check.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Splits at line breaks and drops them. A last line without a break is still returned, and an
// empty text gives no lines.
std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Last field of each "ADDRESS TYPE NAME" line of nm.
std::set<std::string> DefinedSymbolNames(const std::string &nmOutput) {
  std::set<std::string> names;
  for (const std::string &line : Lines(nmOutput)) {
    std::istringstream fields(line);
    std::string address, type, name;
    // All three fields must be there: "00001234 T Meta_Query" yields Meta_Query, while a line with
    // fewer fields is passed over.
    if (fields >> address >> type >> name) names.insert(name);
  }
  return names;
}

std::vector<std::string> NeededLibraries(const std::string &readelfOutput) {
  std::vector<std::string> needed;
  // The group takes the name between the brackets, so "(NEEDED) Shared library: [libm.so.6]" gives
  // "libm.so.6". Other lines of the dynamic section don't match.
  static const std::regex entry(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])");
  for (const std::string &line : Lines(readelfOutput)) {
    std::smatch match;
    if (std::regex_search(line, match, entry)) needed.push_back(match[1]);
  }
  return needed;
}

bool IsAllowedLibrary(const std::string &soname) {
  static const char *const allowed[] = {
    "libc.so.6", "libm.so.6", "libdl.so.2", "ld-linux.so.2", "ld-linux-x86-64.so.2",
  };
  // Whole names are compared, so another version of a listed library, such as libc.so.7, is
  // refused.
  return std::find(std::begin(allowed), std::end(allowed), soname) != std::end(allowed);
}

std::set<std::string> GlibcVersionTags(const std::string &objdumpOutput) {
  // A set, because the same tag is repeated for many symbols and needs checking once.
  std::set<std::string> tags;
  static const std::regex tag(R"(GLIBC_[A-Za-z0-9_.]+)");
  for (auto it = std::sregex_iterator(objdumpOutput.begin(), objdumpOutput.end(), tag);
       it != std::sregex_iterator(); ++it)
    tags.insert(it->str());
  return tags;
}

// "GLIBC_2.14" is at most 2.17; a tag that is not a version (GLIBC_PRIVATE) never is.
bool GlibcTagAtMost(const std::string &tag, int major, int minor) {
  static const std::regex version(R"(GLIBC_(\d+)\.(\d+)(\.\d+)?)");
  std::smatch match;
  // The whole tag must match. A third number is allowed but not compared, so GLIBC_2.2.5 counts as
  // 2.2.
  if (!std::regex_match(tag, match, version)) return false;
  int tagMajor = std::stoi(match[1]);
  int tagMinor = std::stoi(match[2]);
  // The minor number matters only when the major ones are equal: against 2.17, 2.18 fails on its
  // minor number and 3.0 on its major one, although 0 is below 17.
  return tagMajor < major || (tagMajor == major && tagMinor <= minor);
}

TEST(BinaryTest, ExportsExactlyTheSixEntryPoints) {
  CommandResult nm = RunOnPlugin("nm -D --defined-only");
  ASSERT_EQ(nm.status, 0) << nm.output;
  std::set<std::string> expected = {
    "GiveFnptrsToDll", "Meta_Query", "Meta_Attach", "Meta_Detach", "GetEntityAPI2", "GetEngineFunctions",
  };
  // The sets must be equal, so an additional exported symbol fails the test just as a missing one
  // does.
  EXPECT_EQ(DefinedSymbolNames(nm.output), expected) << nm.output;
}

TEST(BinaryTest, NeedsOnlyTheCLibraryMathAndDl) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer build links the sanitizer runtimes; linux-i386 and linux-x86_64 check the release form";
#endif
  CommandResult readelf = RunOnPlugin("readelf -d");
  ASSERT_EQ(readelf.status, 0) << readelf.output;
  std::vector<std::string> needed = NeededLibraries(readelf.output);
  // Without this, output the pattern could not read would give an empty list, and the loop below
  // would pass without checking anything.
  EXPECT_NE(std::find(needed.begin(), needed.end(), "libc.so.6"), needed.end()) << readelf.output;
  for (const std::string &soname : needed) EXPECT_TRUE(IsAllowedLibrary(soname)) << soname;
}

TEST(BinaryTest, AsksForNoGlibcNewerThan2_17) {
  CommandResult objdump = RunOnPlugin("objdump -T");
  ASSERT_EQ(objdump.status, 0) << objdump.output;
  std::set<std::string> tags = GlibcVersionTags(objdump.output);
  // Guards the loop in the same way: no tags at all means that the output was not understood.
  ASSERT_FALSE(tags.empty()) << objdump.output;
  for (const std::string &tag : tags) EXPECT_TRUE(GlibcTagAtMost(tag, 2, 17)) << tag;
}

// The two rules above, on names they must let through and names they must stop.
TEST(BinaryTest, LibraryAllowListRejectsTheCompilerRuntimes) {
  struct Case {
    const char *soname;
    bool allowed;
  };
  const Case cases[] = {
    {"libc.so.6", true},        {"libdl.so.2", true},          {"ld-linux.so.2", true},
    {"libstdc++.so.6", false},  {"libgcc_s.so.1", false},      {"libpthread.so.0", false},
    {"libc.so.7", false},
  };
  for (const Case &c : cases) EXPECT_EQ(IsAllowedLibrary(c.soname), c.allowed) << c.soname;
}

TEST(BinaryTest, GlibcVersionRuleStopsAtTwoSeventeen) {
  struct Case {
    const char *tag;
    bool accepted;
  };
  const Case cases[] = {
    {"GLIBC_2.0", true},   {"GLIBC_2.2.5", true},  {"GLIBC_2.14", true},     {"GLIBC_2.17", true},
    {"GLIBC_2.18", false}, {"GLIBC_2.34", false},  {"GLIBC_3.0", false},     {"GLIBC_PRIVATE", false},
  };
  for (const Case &c : cases) EXPECT_EQ(GlibcTagAtMost(c.tag, 2, 17), c.accepted) << c.tag;
}

}  // namespace
