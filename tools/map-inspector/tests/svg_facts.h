// What the map tests read in a picture: svg_check.py's findings.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace maptest {

struct SvgFacts {
  bool wellFormed = false;
  std::map<std::string, int> classes;
  std::vector<std::string> facing;        // "CLASS DX DY"
  std::vector<std::string> zoneStrokes;
  std::vector<std::string> legendRows;
  int worldSubpaths = -1;
};

SvgFacts CheckSvg(const std::string& path);

// Elements of the class; 0 when there is none.
int Count(const SvgFacts& facts, const std::string& cls);

}  // namespace maptest
