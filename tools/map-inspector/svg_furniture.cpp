/*
 * Builds the SVG fragments that explain the map and returns them as strings, each in a classed
 * group. Legend works down the page with a running y that moves on by kRowHeight per row, and
 * hands the final y back so that the caller can place more below it. Its spawn, item and fault
 * symbols come from the same shape functions as the map's markers, so the two stay alike. ScaleBar
 * depends on the View that places the map, while CompassRose needs just a position and a radius.
 */
#include "svg_furniture.h"

#include <cmath>
#include <set>

#include "number_text.h"
#include "shell/settings.h"
#include "svg_markers.h"
#include "svg_text.h"

namespace mapinspect {

namespace {

constexpr double kRowHeight = 22;

std::string Px(double v) { return Number(v, 1); }

// y is the text's baseline, and anchor says which part of the text sits at x. The text is escaped
// here, so callers pass it plain.
std::string Label(double x, double y, const std::string& text, int size = 13, const char* anchor = "start") {
  return "<text x=\"" + Px(x) + "\" y=\"" + Px(y) + "\" font-family=\"sans-serif\" font-size=\"" +
         std::to_string(size) + "\" text-anchor=\"" + anchor + "\" fill=\"#222222\">" + XmlText(text) + "</text>";
}

// Entities marked Removed are left out, so a comparison counts the kept and the added ones. The
// condition adds 0 or 1.
int Drawn(const Scene& scene, Kind kind) {
  int n = 0;
  for (const SceneEntity& s : scene.entities) n += s.entity.kind == kind && s.change != Change::Removed;
  return n;
}

// fault points to a bool member of SceneEntity, so one loop serves both stuck and crowded.
int DrawnWith(const Scene& scene, bool SceneEntity::*fault) {
  int n = 0;
  for (const SceneEntity& s : scene.entities) n += s.*fault && s.change != Change::Removed;
  return n;
}

// (x, y) is the centre: the 16 by 12 rectangle starts 8 to the left and 6 up. An empty dash leaves
// the attribute out; dash must not be null, since its first character is read.
std::string Swatch(double x, double y, const std::string& stroke, const std::string& fill, const char* dash) {
  return "<rect x=\"" + Px(x - 8) + "\" y=\"" + Px(y - 6) + "\" width=\"16\" height=\"12\" fill=\"" + fill +
         "\" fill-opacity=\"0.15\" stroke=\"" + stroke + "\" stroke-width=\"2\"" +
         (dash[0] ? std::string(" stroke-dasharray=\"") + dash + "\"" : "") + "/>";
}

std::string ZoneRows(double x, double* y) {
  std::string out;
  std::set<std::string> shown;
  // Rows run from 1 to ZONE_TYPES inclusive, so row 0 is skipped and the table must have
  // ZONE_TYPES + 1 entries.
  for (int row = 1; row <= ZONE_TYPES; ++row) {
    const ZoneType& t = g_ZoneTypes[row];
    // When rows share a classname, the set lets the first through and its colour is the one shown.
    if (t.classname[0] == '\0' || !shown.insert(t.classname).second) continue;
    const std::string colour =
        "rgb(" + std::to_string(t.red) + "," + std::to_string(t.green) + "," + std::to_string(t.blue) + ")";
    out += Swatch(x + 10, *y, colour, colour, "") + Label(x + 34, *y + 4, std::string("zone ") + t.classname);
    *y += kRowHeight;
  }
  return out;
}

}  // namespace

std::string Legend(const Scene& scene, double x, double y, double* bottom) {
  std::string out = "<g class=\"legend\">" + Label(x, y, "Legend", 14);
  y += kRowHeight;
  struct Row { Kind kind; const char* text; };
  const Row rows[] = {{Kind::SpawnT, "T spawn (info_player_deathmatch)"},
                      {Kind::SpawnCT, "CT spawn (info_player_start)"},
                      {Kind::SpawnVIP, "VIP spawn (info_vip_start)"},
                      {Kind::Item, "armoury item (armoury_entity)"}};
  for (const Row& row : rows) {
    // With yaw 0 a facing line points right and ends at x + 25, short of the label at x + 34.
    out += KindShape(row.kind, x + 10, y, 0) + Label(x + 34, y + 4, std::string(row.text) + ": " +
                                                                      std::to_string(Drawn(scene, row.kind)));
    y += kRowHeight;
  }
  out += StuckShape(x + 10, y) + Label(x + 34, y + 4, "stuck spawn (no room to stand): " +
                                                         std::to_string(DrawnWith(scene, &SceneEntity::stuck)));
  y += kRowHeight;
  out += CrowdedShape(x + 10, y) + Label(x + 34, y + 4, "crowded spawn (another within reach): " +
                                                           std::to_string(DrawnWith(scene, &SceneEntity::crowded)));
  y += kRowHeight;
  out += ZoneRows(x, &y);
  if (scene.comparing) {
    // A ring of the map's radius 12 would be taller than a 22-pixel row; radius 8 keeps the rows
    // apart. Colours and dashes here must be kept in step with ChangeMark.
    out += "<circle cx=\"" + Px(x + 10) + "\" cy=\"" + Px(y) + "\" r=\"8\" fill=\"none\" stroke=\"" + kAddedColour +
           "\" stroke-width=\"2.5\"/>" + Label(x + 34, y + 4, "added by the edit");
    y += kRowHeight;
    out += "<circle cx=\"" + Px(x + 10) + "\" cy=\"" + Px(y) + "\" r=\"8\" fill=\"none\" stroke=\"" +
           kRemovedColour + "\" stroke-width=\"2.5\" stroke-dasharray=\"5,3\"/>" +
           Label(x + 34, y + 4, "removed by the edit");
    y += kRowHeight;
  }
  out += "<path d=\"M" + Px(x + 2) + " " + Px(y) + " h16\" stroke=\"#888888\" stroke-width=\"1\"/>" +
         Label(x + 34, y + 4, "world faces, seen from above");
  *bottom = y + kRowHeight;
  return out + "</g>";
}

std::string ScaleBar(const View& view, double x, double y, double targetWidth) {
  // The largest 1, 2 or 5 times a power of ten that fits the target.
  const double raw = targetWidth / view.scale;
  // With a target of 180 pixels and a scale of 0.1, raw is 1800 units and power 1000; twice that
  // is too long, so the bar stands for 1000 units and is 100 pixels wide. The scale must be above
  // zero for the logarithm to work.
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double units = power;
  // The steps rise, so the last one that fits wins. Step 10 matters when the logarithm of an exact
  // power of ten rounds to just below a whole number, which leaves power ten times too small.
  for (double step : {2.0, 5.0, 10.0})
    if (step * power <= raw) units = step * power;
  const double w = units * view.scale;
  const std::string stroke = "stroke=\"#222222\" stroke-width=\"2\"";
  return "<g class=\"scale-bar\"><path d=\"M" + Px(x) + " " + Px(y - 6) + " v6 h" + Px(w) + " v-6\" fill=\"none\" " +
         stroke + "/><path d=\"M" + Px(x + w / 2) + " " + Px(y - 3) + " v3\" " + stroke + "/>" +
         Label(x, y + 16, "0", 12, "middle") + Label(x + w, y + 16, Number(units, 3) + " units", 12, "middle") +
         "</g>";
}

std::string CompassRose(double x, double y, double r) {
  // Picture y grows downward, so the north tip lies at y - r + 4 and the south tip at y + r - 4,
  // both 4 pixels inside the circle.
  const std::string c = "<circle cx=\"" + Px(x) + "\" cy=\"" + Px(y) + "\" r=\"" + Px(r) +
                        "\" fill=\"none\" stroke=\"#666666\" stroke-width=\"1\"/>";
  // The north half of the needle is dark, the south half light.
  const std::string north = "<polygon points=\"" + Px(x) + "," + Px(y - r + 4) + " " + Px(x + 6) + "," + Px(y) +
                            " " + Px(x - 6) + "," + Px(y) + "\" fill=\"#222222\"/>";
  const std::string south = "<polygon points=\"" + Px(x) + "," + Px(y + r - 4) + " " + Px(x + 6) + "," + Px(y) +
                            " " + Px(x - 6) + "," + Px(y) + "\" fill=\"#bbbbbb\"/>";
  return "<g class=\"compass\">" + c + north + south + Label(x, y - r - 6, "N (+y)", 13, "middle") +
         Label(x + r + 8, y + 4, "E", 12) + Label(x - r - 8, y + 4, "W", 12, "end") +
         Label(x, y + r + 15, "S", 12, "middle") + "</g>";
}

}  // namespace mapinspect
