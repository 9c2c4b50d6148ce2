/*
 * Builds the whole report page as one string. ReportPage ranks the rows, then writes the counts,
 * the table and a section for each map, in the same order. A row's index in `rows`, not its place
 * after sorting, makes its id, so the table's link and the section agree. Names and problem texts
 * are escaped by the code that places them in markup.
 */
#include "report_page.h"

#include <algorithm>
#include <cstdio>

#include "file_name.h"
#include "svg_text.h"

namespace mapinspect {

namespace {

// The class names here must match those RowHtml, Cell and Heading write. Headings look clickable
// only under table.sortable, a class the script adds once its handlers are in place, so without a
// script they look like plain text.
const char kStyle[] = R"(
:root { font-family: system-ui, -apple-system, "Segoe UI", Roboto, sans-serif; color: #1d1d1f; background: #fff; }
body { max-width: 80rem; margin: 0 auto; padding: 1rem; line-height: 1.4; }
h1 { font-size: 1.5rem; margin: .5rem 0; }
h2 { font-size: 1.2rem; margin: 2rem 0 .5rem; overflow-wrap: anywhere; }
.wide { overflow-x: auto; -webkit-overflow-scrolling: touch; }
table { border-collapse: collapse; font-size: .85rem; min-width: 100%; }
th, td { padding: .35rem .5rem; border-bottom: 1px solid #ddd; text-align: left; vertical-align: top; }
th { background: #f2f2f0; vertical-align: bottom; }
th.n, td.n { text-align: right; font-variant-numeric: tabular-nums; }
td.n { white-space: nowrap; }
th button { font: inherit; color: inherit; background: none; border: 0; padding: 0; text-align: inherit; }
table.sortable th button { cursor: pointer; text-decoration: underline dotted; }
th[aria-sort=ascending] button::after { content: " \25B2"; }
th[aria-sort=descending] button::after { content: " \25BC"; }
tr.faulty td:first-child { box-shadow: inset 4px 0 #c0392b; }
tr.unreadable td { color: #8a1f11; }
td.problems { min-width: 14rem; }
figure { margin: .5rem 0; }
figure svg { display: block; width: 100%; max-width: 60rem; height: auto; border: 1px solid #ddd; }
pre { background: #f6f6f4; padding: .5rem; overflow-x: auto; font-size: .8rem; }
@media (max-width: 40rem) {
  body { padding: .5rem; }
  table { font-size: .8rem; }
  th, td { padding: .25rem .3rem; }
}
)";

// Sorting by a heading's button; a second click turns the order round.
const char kScript[] = R"(
(function () {
  var table = document.getElementById('maps');
  var heads = Array.prototype.slice.call(table.tHead.rows[0].cells);
  function key(row, column) {
    var cell = row.cells[column];
    return cell.hasAttribute('data-sort') ? cell.getAttribute('data-sort') : cell.textContent;
  }
  function sortBy(column) {
    var head = heads[column];
    var ascending = head.getAttribute('aria-sort') !== 'ascending';
    var numeric = head.classList.contains('n');
    heads.forEach(function (h) { h.removeAttribute('aria-sort'); });
    head.setAttribute('aria-sort', ascending ? 'ascending' : 'descending');
    var body = table.tBodies[0];
    var rows = Array.prototype.slice.call(body.rows);
    rows.sort(function (a, b) {
      var x = key(a, column), y = key(b, column);
      var d = numeric ? Number(x) - Number(y) : (x < y ? -1 : x > y ? 1 : 0);
      return ascending ? d : -d;
    });
    rows.forEach(function (row) { body.appendChild(row); });
  }
  heads.forEach(function (head, column) {
    head.querySelector('button').addEventListener('click', function () { sortBy(column); });
  });
  table.classList.add('sortable');
})();
)";

// The order is the page's order, worst first, as ReportPage sorts by these values. They also index
// the array in Counts, which must grow with a new rank.
enum Rank { kUnreadable, kTrouble, kRoomShort, kSound };

// The first test that holds wins, so a map with status 1 counts as trouble even when it lacks room
// as well. A team with `asked` below 0 had no fill and cannot make the map short of room.
Rank RankOf(const MapRow& r) {
  if (r.status >= 2) return kUnreadable;
  if (r.status == 1) return kTrouble;
  if ((r.ct.asked >= 0 && !r.ct.reached) || (r.t.asked >= 0 && !r.t.reached)) return kRoomShort;
  return kSound;
}

// Units are decimal: 45600 bytes give "46 kB" and 2345678 give "2.3 MB". A negative size means
// unknown.
std::string SizeText(int64_t bytes) {
  char text[32];
  if (bytes < 0) return "?";
  if (bytes < 1000000)
    std::snprintf(text, sizeof text, "%.0f kB", bytes / 1e3);
  else
    std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
  return text;
}

// An unreadable map gives its reason alone. Otherwise trouble and each team's shortfall are
// joined, as in "trouble: ...; T: ...". The result is plain text, which callers escape.
std::string Problems(const MapRow& r) {
  if (r.status >= 2) return "unreadable: " + r.reason;
  std::string text;
  if (!r.trouble.empty()) text = "trouble: " + r.trouble;
  for (const auto& team : {std::make_pair("CT", &r.ct), std::make_pair("T", &r.t)})
    if (team.second->asked >= 0 && !team.second->reached)
      text += (text.empty() ? "" : "; ") + std::string(team.first) + ": " + team.second->shortfall;
  return text.empty() ? "none" : text;
}

// `text` goes in as ready markup, so the caller escapes it; `sortKey` is escaped here and must be
// passed raw. Without a key the script sorts by the cell's text.
std::string Cell(const std::string& text, const char* cls = "", const std::string& sortKey = std::string()) {
  std::string td = "<td";
  if (cls[0]) td += std::string(" class=\"") + cls + "\"";
  if (!sortKey.empty()) td += " data-sort=\"" + XmlText(sortKey) + "\"";
  return td + ">" + text + "</td>";
}

std::string NumberCell(int64_t n) { return Cell(std::to_string(n), "n"); }

// The key is the number of players that fit, so words and numbers sort together: with 16 asked, a
// team that fits sorts as 16, one with "9 at most" as 9, and an unknown one as -1.
std::string RoomCell(const TeamRow& team) {
  if (team.asked < 0) return Cell("?", "n", "-1");
  if (team.reached)
    return Cell(team.added > 0 ? "fits, +" + std::to_string(team.added) : "fits", "n", std::to_string(team.asked));
  return Cell(std::to_string(team.atMost) + " at most", "n", std::to_string(team.atMost));
}

std::string RowHtml(const NamedRow& named, size_t index) {
  const MapRow& r = named.row;
  const Rank rank = RankOf(r);
  const std::string anchor = "map-" + std::to_string(index + 1);
  std::string tr = std::string("<tr class=\"") + (rank == kSound ? "sound" : "faulty") +
                   (rank == kUnreadable ? " unreadable" : "") + "\">";
  const std::string name = XmlText(FileName(named.map));
  tr += Cell("<a href=\"#" + anchor + "\" title=\"" + XmlText(named.map) + "\">" + name + "</a>", "", FileName(named.map));
  tr += Cell(SizeText(r.bytes), "n", std::to_string(r.bytes));
  for (const TeamRow* team : {&r.ct, &r.t}) {
    const TeamFigures& f = team->figures;
    // An unreadable map has no figures to show. Its blank cells carry the key -1, as the script
    // would read an empty text as 0 and mix them with real zeros.
    for (int n : {f.players, f.atOnce, f.stuck, f.crowded}) tr += rank == kUnreadable ? Cell("", "n", "-1") : NumberCell(n);
  }
  tr += RoomCell(r.ct) + RoomCell(r.t);
  tr += Cell(XmlText(Problems(r)), "problems");
  return tr + "</tr>\n";
}

std::string Heading(int players) {
  struct Head {
    std::string label;
    bool number;
  };
  const std::string room = " room for " + std::to_string(players);
  // These 13 headings must follow the order of the cells in RowHtml: the script sorts by column
  // index and takes the heading's class "n" as the sign to compare numbers.
  const Head heads[] = {{"Map", false},       {"Size", true},     {"CT players", true}, {"CT at once", true},
                        {"CT stuck", true},   {"CT crowded", true}, {"T players", true},  {"T at once", true},
                        {"T stuck", true},    {"T crowded", true},  {"CT" + room, true},  {"T" + room, true},
                        {"Problems", false}};
  std::string tr = "<tr>";
  // Each heading needs its button, since the script attaches the click to it and would stop at a
  // heading without one.
  for (const Head& h : heads)
    tr += std::string("<th scope=\"col\"") + (h.number ? " class=\"n\"" : "") + "><button type=\"button\">" +
          XmlText(h.label) + "</button></th>";
  return tr + "</tr>\n";
}

// The plot verb's document as a picture inside the page.
std::string InlineSvg(const std::string& svg) {
  // Whatever stands before the root element, such as an XML declaration, has no place inside an
  // HTML body. A text without "<svg" gives nothing.
  const size_t start = svg.find("<svg");
  return start == std::string::npos ? std::string() : svg.substr(start);
}

std::string Section(const NamedRow& named, size_t index) {
  const MapRow& r = named.row;
  // The id must be built just as the anchor in RowHtml, or the table's links lead nowhere.
  std::string s = "<section id=\"map-" + std::to_string(index + 1) + "\">\n<h2>" + XmlText(named.map) + "</h2>\n";
  s += "<p>" + XmlText(SizeText(r.bytes)) + "; problems: " + XmlText(Problems(r)) + "</p>\n";
  if (!r.plot.empty())
    s += "<figure>\n" + InlineSvg(r.plot) +
         "<figcaption>Top down: a stuck spawn point has a black cross, a crowded one a dotted ring.</figcaption>\n"
         "</figure>\n";
  s += "<pre>" + XmlLines(r.lines) + "</pre>\n</section>\n";
  return s;
}

std::string Counts(const std::vector<NamedRow>& rows, int players) {
  int counts[4] = {};
  for (const NamedRow& r : rows) ++counts[RankOf(r.row)];
  return std::to_string(rows.size()) + " maps: " + std::to_string(counts[kTrouble]) + " with trouble, " +
         std::to_string(counts[kRoomShort]) + " without room for " + std::to_string(players) + " a team, " +
         std::to_string(counts[kSound]) + " sound, " + std::to_string(counts[kUnreadable]) + " unreadable.";
}

}  // namespace

std::string ReportPage(const std::vector<NamedRow>& rows, int players) {
  // Indices are sorted instead of rows, which spares moving the pictures and keeps each map's
  // index for its id. The stable sort leaves maps of equal rank in the order they were given.
  std::vector<size_t> order(rows.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return RankOf(rows[a].row) < RankOf(rows[b].row); });
  const std::string title = "Spawn points of " + std::to_string(rows.size()) + " map" + (rows.size() == 1 ? "" : "s");
  std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                     "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
                     title + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n<h1>" + title + "</h1>\n";
  page += "<p>" + Counts(rows, players) +
          " Each team's spawn points as the game uses them at a round start; the room is what a fill to " +
          std::to_string(players) +
          " players a team finds. The faulty maps come first; a click on a heading sorts by it.</p>\n";
  page += "<div class=\"wide\">\n<table id=\"maps\">\n<thead>\n" + Heading(players) + "</thead>\n<tbody>\n";
  for (size_t i : order) page += RowHtml(rows[i], i);
  page += "</tbody>\n</table>\n</div>\n";
  for (size_t i : order) page += Section(rows[i], i);
  // The script comes after the table because it looks the table up as soon as it runs.
  page += std::string("<script>") + kScript + "</script>\n</body>\n</html>\n";
  return page;
}

}  // namespace mapinspect
