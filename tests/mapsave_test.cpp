// A save that cannot be completed says so and leaves the maps folder as it
// was; one that succeeds replaces a file of the same name. Root ignores
// permission bits, so the failures come from the folder layout and from a
// file size limit, which binds root too.
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <map>

#include "tests/support/mapdata_session.h"

namespace {

namespace fs = std::filesystem;

// Every path below the maps folder, with the bytes of the files.
std::map<std::string, sim::Bytes> MapsFolder(sim::Server& s) {
  std::map<std::string, sim::Bytes> entries;
  const fs::path root = fs::path(s.GameDirPath()) / "maps";
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    std::string relative = fs::relative(e.path(), root).string();
    entries[relative] = e.is_regular_file() ? harness::ReadFile(e.path().string()) : sim::Bytes();
  }
  return entries;
}

// Runs the save with the size of any file the process writes limited to
// `limit` bytes; the signal that a write past it would raise is ignored so
// that the write fails instead.
void SaveUnderFileSizeLimit(sim::Server& s, int admin, const std::string& name, rlim_t limit) {
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  small.rlim_cur = limit;
  void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  mapdata::SaveThroughMenu(s, admin, name);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
}

struct FailureCase {
  const char* name;         // map_save_name
  const char* path;         // the target as the chat line names it
  void (*prepare)(sim::Server&);
  bool sizeLimited;
};

void NothingToPrepare(sim::Server&) {}

void FolderAtTarget(sim::Server& s) {
  mapdata::MakeFolder(s.GameDirPath() + "/maps/de_dir.bsp");
}

void OldFileAtTarget(sim::Server& s) {
  s.AddGameFile("maps/de_old.bsp", mapdata::BytesOf("an older map that must survive a failed save"));
}

TEST(MapSave, FailureIsReportedAndChangesNothing) {
  const FailureCase cases[] = {
    {"sub/de_test", "cstrike/maps/sub/de_test.bsp", NothingToPrepare, false},
    {"de_dir", "cstrike/maps/de_dir.bsp", FolderAtTarget, false},
    {"de_old", "cstrike/maps/de_old.bsp", OldFileAtTarget, true},
    {"de_new", "cstrike/maps/de_new.bsp", NothingToPrepare, true},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    harness::Session session = harness::StartSession();
    sim::Server& s = session.s();
    c.prepare(s);
    const std::map<std::string, sim::Bytes> before = MapsFolder(s);
    mapdata::Mark mark = mapdata::MarkOutput(s, session.admin);
    if (c.sizeLimited) {
      SaveUnderFileSizeLimit(s, session.admin, c.name, 4096);
    } else {
      mapdata::SaveThroughMenu(s, session.admin, c.name);
    }
    const std::string error = std::string("Error saving map to \"") + c.path + "\" !\n";
    EXPECT_EQ(mapdata::ChatSince(s, session.admin, mark), std::vector<std::string>{error});
    EXPECT_EQ(mapdata::CommandsSince(s, session.admin, mark), std::vector<std::string>{harness::kErrorCue});
    EXPECT_TRUE(MapsFolder(s) == before) << "no file left behind, none changed";
  }
}

TEST(MapSave, SuccessReplacesAnExistingFile) {
  harness::Session session = harness::StartSession();
  sim::Server& s = session.s();
  OldFileAtTarget(s);
  mapdata::Mark mark = mapdata::MarkOutput(s, session.admin);
  mapdata::SaveThroughMenu(s, session.admin, "de_old");
  EXPECT_EQ(mapdata::ChatSince(s, session.admin, mark),
            std::vector<std::string>{"Map saved to \"cstrike/maps/de_old.bsp\" !\n"});
  EXPECT_EQ(mapdata::CommandsSince(s, session.admin, mark), std::vector<std::string>{harness::kSavedCue});
  sim::Bytes saved = mapdata::SavedMap(s, "de_old");
  EXPECT_EQ(fixture::CheckWrittenLayout(saved), "");
  EXPECT_EQ(mapdata::LumpDifference(mapdata::BoxBytes(), saved), "");
  std::map<std::string, sim::Bytes> folder = MapsFolder(s);
  std::vector<std::string> names;
  for (const auto& entry : folder) names.push_back(entry.first);
  EXPECT_EQ(names, (std::vector<std::string>{"de_old.bsp", "tessary_box.bsp"})) << "no temporary file beside it";
}

}  // namespace
