/*
 * Gives tests checked access to the fields of a recorded network message, and text names for field
 * kinds. The four single-field getters go through FieldAt, so a bad index ends in Fatal with the
 * message name.
 */
#include "simulator/records.h"

#include "simulator/fatal.h"

namespace sim {

const char* FieldKindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::Byte: return "byte";
    case FieldKind::Char: return "char";
    case FieldKind::Short: return "short";
    case FieldKind::Long: return "long";
    case FieldKind::Angle: return "angle";
    case FieldKind::Coord: return "coord";
    case FieldKind::String: return "string";
    case FieldKind::Entity: return "entity";
  }
  // Reached only by a value outside the enum.
  return "?";
}

namespace {

const MessageField& FieldAt(const NetMessage& m, size_t index) {
  if (index >= m.fields.size()) Fatal("message %s has %zu fields; field %zu asked for", m.name.c_str(), m.fields.size(), index);
  return m.fields[index];
}

}  // namespace

// The getters do not check the kind: Int on a Coord field returns i, which stays 0 unless the
// writer set it.
int NetMessage::Int(size_t index) const { return FieldAt(*this, index).i; }
float NetMessage::Float(size_t index) const { return FieldAt(*this, index).f; }
std::string NetMessage::Str(size_t index) const { return FieldAt(*this, index).s; }
FieldKind NetMessage::Kind(size_t index) const { return FieldAt(*this, index).kind; }

std::vector<FieldKind> NetMessage::Kinds() const {
  std::vector<FieldKind> out;
  for (const MessageField& f : fields) out.push_back(f.kind);
  return out;
}

}  // namespace sim
