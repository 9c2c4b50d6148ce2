// Text from a map made safe inside SVG markup.
#pragma once

#include <string>
#include <string_view>

namespace mapinspect {

// Escapes the XML specials; bytes outside printable ASCII (control bytes,
// text in an unknown encoding) become '?', so the file stays well-formed.
std::string XmlText(std::string_view text);
// The same, its line ends kept.
std::string XmlLines(std::string_view text);

}  // namespace mapinspect
