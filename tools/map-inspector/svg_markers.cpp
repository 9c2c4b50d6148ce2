/*
 * Turns one scene entity into SVG markup. EntityMarker drives the work: Anchor finds the picture
 * position, KindMarker draws the symbol or zone box, FaultMarks lays the fault signs over it, and
 * for a changed entity ChangeMark adds a ring or frame within an outer group. The order matters
 * because SVG paints later elements on top. Map coordinates become pixels through the View, while
 * the bare shapes take pixels directly, which lets the legend reuse them.
 */
#include "svg_markers.h"

#include <cmath>

#include "number_text.h"
#include "shell/settings.h"
#include "svg_text.h"

namespace mapinspect {

const char kAddedColour[] = "#d500f9";
const char kRemovedColour[] = "#ff6d00";
const char kStuckColour[] = "#000000";
const char kCrowdedColour[] = "#6d4c41";

const char* KindColour(Kind kind) {
  switch (kind) {
    case Kind::SpawnT: return "#c62828";
    case Kind::SpawnCT: return "#1565c0";
    case Kind::SpawnVIP: return "#b8860b";
    case Kind::Item: return "#00838f";
    // Zones have no fixed colour here; ZoneColour takes theirs from the settings table.
    case Kind::Zone: break;
    case Kind::Other: break;
  }
  return "#333333";
}

namespace {

constexpr double kPi = 3.14159265358979323846;
// Longer than kRingRadius, so the last 3 pixels of the line still show outside the ring of a
// changed spawn point.
constexpr double kFacingLength = 15;
constexpr double kRingRadius = 12;
constexpr double kCrowdRadius = 9;
constexpr double kCrossHalf = 8;

std::string Px(double v) { return Number(v, 1); }

// Writes the values in pairs, "x0,y0 x1,y1": the flag flips between comma and space, and the space
// after the last pair is cut off. The list must hold an even number of values.
std::string Points(std::initializer_list<double> xy) {
  std::string text;
  bool x = true;
  for (double v : xy) {
    text += Px(v) + (x ? "," : " ");
    x = !x;
  }
  if (!text.empty()) text.pop_back();
  return text;
}

std::string FacingLine(double x, double y, double yawDegrees, const char* colour) {
  // Yaw 0 ends at x + 15, to the east; yaw 90 ends at y - 15, to the north.
  const double yaw = yawDegrees * kPi / 180.0;
  // Map +y is up the picture, so the picture's y runs against sin(yaw).
  const double ex = x + kFacingLength * std::cos(yaw), ey = y - kFacingLength * std::sin(yaw);
  return "<line x1=\"" + Px(x) + "\" y1=\"" + Px(y) + "\" x2=\"" + Px(ex) + "\" y2=\"" + Px(ey) +
         "\" stroke=\"" + colour + "\" stroke-width=\"2\" stroke-linecap=\"round\"/>";
}

// zoneType indexes the table directly, so it must be a valid row.
std::string ZoneColour(const PlacedEntity& zone) {
  const ZoneType& t = g_ZoneTypes[zone.zoneType];
  return "rgb(" + std::to_string(t.red) + "," + std::to_string(t.green) + "," + std::to_string(t.blue) + ")";
}

// Returns plain text that Title escapes later. Parts the entity lacks are skipped, and the facing
// is given for spawn points alone.
std::string Describe(const PlacedEntity& e) {
  std::string text = e.classname.empty() ? "(no classname)" : e.classname;
  if (e.hasOrigin) text += " at " + VectorText(e.origin);
  if (e.kind == Kind::SpawnT || e.kind == Kind::SpawnCT || e.kind == Kind::SpawnVIP)
    text += ", facing " + Number(e.yaw);
  if (e.hasBounds) text += ", from " + VectorText(e.bounds.mins) + " to " + VectorText(e.bounds.maxs);
  return text;
}

// Viewers commonly show a title element as a tooltip. Classnames can hold characters that would
// break the markup, hence the escaping.
std::string Title(const std::string& text) { return "<title>" + XmlText(text) + "</title>"; }

// The picture position of an entity: its origin, or its box's centre.
bool Anchor(const PlacedEntity& e, const View& view, double* x, double* y) {
  // An origin wins over a box. Without one, a box from x 0 to x 64 is anchored at map x 32. With
  // neither, x and y are left untouched.
  if (e.hasOrigin) {
    *x = view.X(e.origin[0]);
    *y = view.Y(e.origin[1]);
    return true;
  }
  if (e.hasBounds) {
    *x = view.X((e.bounds.mins[0] + e.bounds.maxs[0]) / 2);
    *y = view.Y((e.bounds.mins[1] + e.bounds.maxs[1]) / 2);
    return true;
  }
  return false;
}

// The mark of an entity that no kind covers: a small dot.
std::string PlainDot(double x, double y) {
  return "<circle cx=\"" + Px(x) + "\" cy=\"" + Px(y) + "\" r=\"3\" fill=\"#333333\"/>";
}

std::string KindMarker(const PlacedEntity& e, const View& view, double x, double y) {
  // ZoneBox sets its own class and title, so it needs no group round it. A zone without bounds
  // becomes a dot at its origin.
  if (e.kind == Kind::Zone) return e.hasBounds ? ZoneBox(e, view, KindClass(Kind::Zone)) : PlainDot(x, y);
  if (e.kind == Kind::Other) return PlainDot(x, y);
  return "<g class=\"" + std::string(KindClass(e.kind)) + "\">" + Title(Describe(e)) +
         KindShape(e.kind, x, y, e.yaw) + "</g>";
}

// The faults of a spawn point, over its marker.
std::string FaultMarks(const SceneEntity& s, double x, double y) {
  std::string out;
  // The crowded circle comes first so that the cross of a spot with both faults lies on top.
  if (s.crowded) out += "<g class=\"crowded\">" + Title("crowded: " + Describe(s.entity)) + CrowdedShape(x, y) + "</g>";
  if (s.stuck) out += "<g class=\"stuck\">" + Title("stuck: " + Describe(s.entity)) + StuckShape(x, y) + "</g>";
  return out;
}

// A ring round a point, or a frame round a zone's box.
std::string ChangeMark(const PlacedEntity& e, const View& view, double x, double y, Change change) {
  // Any change other than Added is drawn as a removal, so call this just for entities that did
  // change.
  const char* colour = change == Change::Added ? kAddedColour : kRemovedColour;
  std::string style = "fill=\"none\" stroke=\"" + std::string(colour) + "\" stroke-width=\"2.5\"";
  if (change == Change::Removed) style += " stroke-dasharray=\"5,3\"";
  if (e.kind == Kind::Zone && e.hasBounds) {
    // The frame stands 4 pixels outside the box on each side: a box of 40 by 20 pixels gets a
    // frame of 48 by 28.
    const double x0 = view.X(e.bounds.mins[0]) - 4, x1 = view.X(e.bounds.maxs[0]) + 4;
    const double y0 = view.Y(e.bounds.maxs[1]) - 4, y1 = view.Y(e.bounds.mins[1]) + 4;
    return "<rect x=\"" + Px(x0) + "\" y=\"" + Px(y0) + "\" width=\"" + Px(x1 - x0) + "\" height=\"" +
           Px(y1 - y0) + "\" " + style + "/>";
  }
  return "<circle cx=\"" + Px(x) + "\" cy=\"" + Px(y) + "\" r=\"" + Px(kRingRadius) + "\" " + style + "/>";
}

}  // namespace

std::string KindShape(Kind kind, double x, double y, double yawDegrees) {
  const char* colour = KindColour(kind);
  const std::string fill = std::string("fill=\"") + colour + "\" stroke=\"#ffffff\" stroke-width=\"1\"";
  switch (kind) {
    case Kind::SpawnT:
      return "<polygon points=\"" + Points({x, y - 7, x + 6.5, y + 5, x - 6.5, y + 5}) + "\" " + fill + "/>" +
             FacingLine(x, y, yawDegrees, colour);
    case Kind::SpawnCT:
      return "<circle cx=\"" + Px(x) + "\" cy=\"" + Px(y) + "\" r=\"6\" " + fill + "/>" +
             FacingLine(x, y, yawDegrees, colour);
    case Kind::SpawnVIP:
      return "<rect x=\"" + Px(x - 5.5) + "\" y=\"" + Px(y - 5.5) + "\" width=\"11\" height=\"11\" " + fill +
             "/>" + FacingLine(x, y, yawDegrees, colour);
    case Kind::Item:
      return "<polygon points=\"" + Points({x, y - 7, x + 7, y, x, y + 7, x - 7, y}) + "\" " + fill + "/>";
    // These kinds have no symbol of their own and fall through to the dot; a zone with bounds is
    // drawn by ZoneBox instead.
    case Kind::Zone:
    case Kind::Other:
      break;
  }
  return PlainDot(x, y);
}

std::string StuckShape(double x, double y) {
  const double h = kCrossHalf;
  return "<path d=\"M" + Px(x - h) + " " + Px(y - h) + " L" + Px(x + h) + " " + Px(y + h) + " M" + Px(x - h) + " " +
         Px(y + h) + " L" + Px(x + h) + " " + Px(y - h) + "\" fill=\"none\" stroke=\"" + kStuckColour +
         "\" stroke-width=\"2.5\" stroke-linecap=\"round\"/>";
}

std::string CrowdedShape(double x, double y) {
  return "<circle cx=\"" + Px(x) + "\" cy=\"" + Px(y) + "\" r=\"" + Px(kCrowdRadius) + "\" fill=\"none\" stroke=\"" +
         kCrowdedColour + "\" stroke-width=\"2\" stroke-dasharray=\"2,2\"/>";
}

std::string ZoneBox(const PlacedEntity& zone, const View& view, const std::string& cls) {
  const double x0 = view.X(zone.bounds.mins[0]), x1 = view.X(zone.bounds.maxs[0]);
  // Picture y runs against map y, so the box's largest map y gives its upper edge. Swapping the
  // two would make the height negative, which SVG does not allow.
  const double y0 = view.Y(zone.bounds.maxs[1]), y1 = view.Y(zone.bounds.mins[1]);
  const std::string colour = ZoneColour(zone);
  return "<rect class=\"" + cls + "\" x=\"" + Px(x0) + "\" y=\"" + Px(y0) + "\" width=\"" + Px(x1 - x0) +
         "\" height=\"" + Px(y1 - y0) + "\" fill=\"" + colour + "\" fill-opacity=\"0.15\" stroke=\"" + colour +
         "\" stroke-width=\"2\">" + Title(Describe(zone)) + "</rect>";
}

std::string EntityMarker(const SceneEntity& s, const View& view, bool* unplaced) {
  double x = 0, y = 0;
  *unplaced = !Anchor(s.entity, view, &x, &y);
  // Without a position x and y mean nothing, so return before anything is drawn from them.
  if (*unplaced) return std::string();
  const std::string marker = KindMarker(s.entity, view, x, y) + FaultMarks(s, x, y);
  if (s.change == Change::None) return marker;
  const bool added = s.change == Change::Added;
  // The opacity sits on the outer group, so a removed entity's marker, fault signs and ring fade
  // together.
  return std::string("<g class=\"") + (added ? "added" : "removed") + "\"" + (added ? "" : " opacity=\"0.6\"") +
         ">" + Title((added ? "added: " : "removed: ") + Describe(s.entity)) + marker +
         ChangeMark(s.entity, view, x, y, s.change) + "</g>";
}

}  // namespace mapinspect
