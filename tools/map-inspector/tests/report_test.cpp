// `report`: one page with everything inline, a row per map with the faulty
// ones first, each map's picture and check lines; and the page as a real
// browser shows it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "spawn_fixtures.h"
#include "tool_run.h"

namespace maptest {
namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The text of each <pre> of the page, its character references read back.
std::vector<std::string> PreTexts(const std::string& page) {
  const std::pair<const char*, char> references[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
  std::vector<std::string> texts;
  for (size_t at = page.find("<pre>"); at != std::string::npos; at = page.find("<pre>", at + 1)) {
    std::string text = page.substr(at + 5, page.find("</pre>", at) - at - 5);
    for (const auto& r : references)
      for (size_t k = text.find(r.first); k != std::string::npos; k = text.find(r.first, k + 1))
        text.replace(k, std::strlen(r.first), 1, r.second);
    texts.push_back(text);
  }
  return texts;
}

std::string PageText(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// The page's rows' map names, in order.
std::vector<std::string> RowNames(const std::string& page) {
  std::vector<std::string> names;
  const size_t body = page.find("<tbody>"), end = page.find("</tbody>");
  for (size_t at = page.find("<tr", body); at != std::string::npos && at < end; at = page.find("<tr", at + 1)) {
    const size_t key = page.find("data-sort=\"", at) + 11;
    names.push_back(page.substr(key, page.find('"', key) - key));
  }
  return names;
}

struct Folder {
  TempDir dir;
  std::string sound, crowded, damaged, stuck;
  Folder() {
    mkdir(dir.File("maps").c_str(), 0755);
    sound = dir.File("maps/a_sound.bsp");
    WriteBytes(sound, ReadBytes(BundledMap()));
    crowded = BoxWith(dir, "maps/b_crowded.bsp", {{"CT", "-400 -400 36"}, {"CT", "-360 -400 36"}, {"T", "400 400 36"}});
    damaged = dir.File("maps/c_damaged.bsp");
    WriteBytes(damaged, {'n', 'o', ' ', 'm', 'a', 'p'});
    stuck = BoxWith(dir, "maps/e_stuck.bsp", {{"CT", "-400 -400 36"}, {"T", "520 0 36"}});
  }
};

TEST(Report, OnePageWithEverythingInline) {
  Folder f;
  const std::string page = f.dir.File("report.html");
  const ToolRun run = RunTool({"report", f.dir.File("maps"), "--players", "4", "-o", page});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "written: " + page + " (4 maps)\n");
  EXPECT_EQ(run.err, "");
  const std::string html = PageText(page);
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n", 0), 0u);
  // Nothing outside the page: no fetched file, style sheet or script.
  for (const char* outside : {" src=", "<link", "url(", "@import", "https:", "http://www.w3.org/1999"})
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  EXPECT_EQ(Count(html, "http:"), Count(html, "xmlns=\"http://www.w3.org/2000/svg\"")) << "only the pictures' namespace";
  // The faulty maps first: unreadable, then trouble, then the sound one.
  EXPECT_EQ(RowNames(html), (std::vector<std::string>{"c_damaged.bsp", "b_crowded.bsp", "e_stuck.bsp", "a_sound.bsp"}));
  EXPECT_EQ(Count(html, "<tr class=\"faulty"), 3u);
  EXPECT_EQ(Count(html, "<tr class=\"sound\">"), 1u);
  EXPECT_EQ(Count(html, "<svg xmlns="), 3u) << "a picture for each map that can be read";
  EXPECT_EQ(Count(html, "class=\"stuck\""), 1u) << "the stuck spot marked in its picture";
  EXPECT_EQ(Count(html, "class=\"crowded\""), 2u) << "both spots of the crowded pair";
  // Each map's lines of check, as check gives them.
  const std::vector<std::string> pre = PreTexts(html);
  ASSERT_EQ(pre.size(), 4u);
  EXPECT_EQ(pre[0].rfind("tessary-map: " + f.damaged + ": ", 0), 0u) << pre[0];
  EXPECT_EQ(pre[1], RunTool({"check", f.crowded}).out);
  EXPECT_EQ(pre[2], RunTool({"check", f.stuck}).out);
  EXPECT_EQ(pre[3], RunTool({"check", f.sound}).out);
  // The room each team has for 4 players.
  EXPECT_NE(html.find("T: no room: "), std::string::npos) << "the crowded map's terrorists have none";
}

TEST(Report, NeverOverAMapGiven) {
  Folder f;
  const std::vector<uint8_t> before = ReadBytes(f.sound);
  const ToolRun run = RunTool({"report", f.dir.File("maps"), "-o", f.sound});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tessary-map: " + f.sound + " is the map " + f.sound + ": write the report to another file\n");
  EXPECT_EQ(ReadBytes(f.sound), before);
}

// The page in a real headless Chromium: no console error and no request
// but itself, a row per map, a click on a heading reorders the rows, the
// table without the script, no sideways scrolling on a phone.
void CheckInChromium(const std::vector<std::string>& maps, size_t rows) {
  TempDir dir;
  const std::string page = dir.File("report.html");
  std::vector<std::string> args = {"report"};
  args.insert(args.end(), maps.begin(), maps.end());
  args.insert(args.end(), {"-o", page});
  const ToolRun run = RunTool(args);
  ASSERT_EQ(run.status, 0) << run.err;
  const ToolRun browser = RunPython("report_page_check.py", {page, std::to_string(rows)});
  if (browser.status == 77) GTEST_SKIP() << browser.out;
  EXPECT_EQ(browser.status, 0) << browser.out << browser.err;
  EXPECT_NE(browser.out.find("page checked: " + std::to_string(rows) + " rows"), std::string::npos) << browser.out;
}

TEST(Report, InChromium) {
  Folder f;
  CheckInChromium({f.dir.File("maps")}, 4);
}

TEST(Report, SharedMapsInChromium) {
  if (!FileExists(SharedMapsDir())) GTEST_SKIP() << SharedMapsDir() << " is absent; the shared maps are not here";
  CheckInChromium({SharedMapsDir()}, 8);
}

}  // namespace
}  // namespace maptest
