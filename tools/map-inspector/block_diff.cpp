#include "block_diff.h"

#include <map>

namespace mapinspect {

std::string BlockText(const bsp::EntityBlock& block) {
  std::string text = "{\n";
  for (const auto& pair : block.pairs) text += "\"" + pair.first + "\" \"" + pair.second + "\"\n";
  text += "}\n";
  return text;
}

namespace {

std::vector<std::string> Texts(const std::vector<bsp::EntityBlock>& blocks) {
  std::vector<std::string> texts;
  texts.reserve(blocks.size());
  for (const bsp::EntityBlock& block : blocks) texts.push_back(BlockText(block));
  return texts;
}

// The indices of `mine` left over once each text is matched against as many
// copies in `theirs`; matching runs from the start, so the extras are the last.
std::vector<size_t> Unmatched(const std::vector<std::string>& mine, const std::vector<std::string>& theirs) {
  std::map<std::string, size_t> available;
  for (const std::string& text : theirs) ++available[text];
  std::vector<size_t> left;
  for (size_t i = 0; i < mine.size(); ++i) {
    size_t& copies = available[mine[i]];
    if (copies > 0)
      --copies;
    else
      left.push_back(i);
  }
  return left;
}

}  // namespace

BlockDiff DiffBlocks(const std::vector<bsp::EntityBlock>& before, const std::vector<bsp::EntityBlock>& after) {
  const std::vector<std::string> a = Texts(before), b = Texts(after);
  BlockDiff diff;
  diff.removed = Unmatched(a, b);
  diff.added = Unmatched(b, a);
  return diff;
}

}  // namespace mapinspect
