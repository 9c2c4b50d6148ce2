/*
 * Assembles the complete SVG document for a scene and returns it as one string. RenderSvg fits a
 * single View to the drawing area and uses it for the world outlines, the markers and the scale
 * bar, so the bar measures what is drawn. Elements are appended in painting order, background
 * first. Two results pass from step to step: Markers collects the entities it could not place, and
 * Legend reports where it ended, and UnplacedList needs both.
 */
#include "svg_picture.h"

#include "number_text.h"
#include "plot_view.h"
#include "svg_furniture.h"
#include "svg_markers.h"
#include "svg_text.h"

namespace mapinspect {

namespace {

constexpr int kWidth = 1200, kHeight = 900;
// The right edge is at 20 + 860 = 880, which leaves 20 pixels before the panel at kPanelX.
constexpr Rect kDrawing = {20, 20, 860, 860};
constexpr double kPanelX = 900;

std::string Px(double v) { return Number(v, 1); }

// Every world face as one closed subpath of a single path.
std::string WorldOutlines(const Scene& scene, const View& view) {
  std::string d;
  for (const auto& outline : scene.outlines) {
    // A single point makes no line, so such outlines are skipped.
    if (outline.size() < 2) continue;
    for (size_t i = 0; i < outline.size(); ++i)
      d += (i == 0 ? "M" : "L") + Px(view.X(outline[i][0])) + " " + Px(view.Y(outline[i][1]));
    d += "Z";
  }
  return "<path class=\"world\" d=\"" + d +
         "\" fill=\"none\" stroke=\"#888888\" stroke-width=\"0.6\" stroke-linejoin=\"round\"/>\n";
}

// Zones under points; changes on top of what stayed.
int Layer(const SceneEntity& s) {
  // Gives 0 or 1 for unchanged, 2 or 3 for removed and 4 or 5 for added. An added zone (4) is
  // therefore painted over an unchanged spawn point (1).
  const int change = s.change == Change::None ? 0 : s.change == Change::Removed ? 2 : 4;
  return change + (s.entity.kind == Kind::Zone ? 0 : 1);
}

std::string Markers(const Scene& scene, const View& view, std::vector<const SceneEntity*>* unplaced) {
  std::string out;
  // The bound must cover the highest value Layer returns, which is 5. Each entity matches one
  // pass, so it is drawn or listed once, and scene order holds within a layer.
  for (int layer = 0; layer < 6; ++layer)
    for (const SceneEntity& s : scene.entities) {
      if (Layer(s) != layer) continue;
      bool noPosition = false;
      const std::string marker = EntityMarker(s, view, &noPosition);
      if (noPosition)
        unplaced->push_back(&s);
      else
        out += marker + "\n";
    }
  return out;
}

// Changed blocks that have no position are listed as text beside the map.
std::string UnplacedList(const std::vector<const SceneEntity*>& unplaced, double y) {
  if (unplaced.empty()) return std::string();
  std::string out = "<text x=\"" + Px(kPanelX) + "\" y=\"" + Px(y) +
                    "\" font-family=\"sans-serif\" font-size=\"13\">Changed, with no position:</text>\n";
  for (const SceneEntity* s : unplaced) {
    // Moving down before writing puts the first entry 18 pixels below the heading.
    y += 18;
    const bool added = s->change == Change::Added;
    out += std::string("<g class=\"") + (added ? "added" : "removed") + "\"><text x=\"" + Px(kPanelX + 8) +
           "\" y=\"" + Px(y) + "\" font-family=\"sans-serif\" font-size=\"12\" fill=\"" +
           (added ? kAddedColour : kRemovedColour) + "\">" + (added ? "+ " : "- ") +
           XmlText(s->entity.classname.empty() ? "(no classname)" : s->entity.classname) + "</text></g>\n";
  }
  return out;
}

}  // namespace

std::string RenderSvg(const Scene& scene) {
  const View view = FitView(scene, kDrawing);
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kWidth) + "\" height=\"" +
         std::to_string(kHeight) + "\" viewBox=\"0 0 " + std::to_string(kWidth) + " " + std::to_string(kHeight) +
         "\">\n";
  svg += "<title>" + XmlText(scene.title) + " (top-down)</title>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  svg += "<rect x=\"" + Px(kDrawing.x) + "\" y=\"" + Px(kDrawing.y) + "\" width=\"" + Px(kDrawing.width) +
         "\" height=\"" + Px(kDrawing.height) + "\" fill=\"#f7f7f4\" stroke=\"#cccccc\"/>\n";
  // The inner viewBox equals the element's own rectangle, so coordinates from the View apply
  // unchanged. The nested element is there to clip: markers near the edge cannot spill into the
  // panel.
  svg += "<svg x=\"" + Px(kDrawing.x) + "\" y=\"" + Px(kDrawing.y) + "\" width=\"" + Px(kDrawing.width) +
         "\" height=\"" + Px(kDrawing.height) + "\" viewBox=\"" + Px(kDrawing.x) + " " + Px(kDrawing.y) + " " +
         Px(kDrawing.width) + " " + Px(kDrawing.height) + "\" overflow=\"hidden\">\n";
  svg += WorldOutlines(scene, view);
  // Holds pointers into scene.entities, which stay valid because the scene is not modified during
  // the call.
  std::vector<const SceneEntity*> unplaced;
  svg += Markers(scene, view, &unplaced);
  svg += "</svg>\n";
  svg += "<text x=\"" + Px(kPanelX) + "\" y=\"40\" font-family=\"sans-serif\" font-size=\"16\" font-weight=\"bold\">" +
         XmlText(scene.title) + "</text>\n";
  double bottom = 0;
  // Must run before UnplacedList, which starts 10 pixels below the y that Legend stores in bottom.
  svg += Legend(scene, kPanelX, 80, &bottom) + "\n";
  svg += UnplacedList(unplaced, bottom + 10);
  svg += CompassRose(kPanelX + 60, 700, 32) + "\n";
  svg += ScaleBar(view, kPanelX + 10, 820, 180) + "\n";
  svg += "</svg>\n";
  return svg;
}

}  // namespace mapinspect
