// The game's table of entities by class name, as the CS game library keeps
// it (ReGameDLL cbase.cpp CaseInsensitiveHash / AddEntityHashValue /
// RemoveEntityHashValue / EmptyEntityHashTable, util.cpp
// UTIL_FindEntityByString): 2048 slots found by a hash of the name without
// case, probed linearly past slots whose first entry's class name is not the
// one looked for now; each slot heads a chain sorted by entity index, walked
// without looking at names again. An entry is the entity's pev (here its
// edict), so every name read is the one the edict has at that moment.
#include <cstring>

#include "simulator/engine.h"
#include "simulator/fatal.h"
#include "simulator/raw.h"

namespace sim {
namespace detail {
namespace {

constexpr int kSlots = 2048;

// The hash as the game computes it: its chars are signed, and added to an unsigned sum.
int CaseInsensitiveHash(const char* text, int bounds) {
  unsigned int hash = 0;
  if (*text == '\0') return 0;
  for (; *text != '\0'; ++text) {
    int c = static_cast<signed char>(*text);
    hash = static_cast<unsigned int>(c) + 2 * hash + (c < 'A' || c > 'Z' ? 0u : static_cast<unsigned int>(' '));
  }
  return static_cast<int>(hash % static_cast<unsigned int>(bounds));
}

const char* ClassNow(const State& st, int edict) {
  return ResolveString(st, Load<int32_t>(VarsAt(st, edict), hlabi::entvars::classname));
}

ClassTable& Table(State& st) {
  if (st.classTable.items.empty()) st.classTable.items.assign(kSlots, HashItem());
  return st.classTable;
}

HashItem& Item(State& st, int id) { return Table(st).items[static_cast<size_t>(id)]; }

int NewNode(State& st) {
  ClassTable& t = Table(st);
  if (!t.freeNodes.empty()) {
    int id = t.freeNodes.back();
    t.freeNodes.pop_back();
    t.items[static_cast<size_t>(id)] = HashItem();
    return id;
  }
  t.items.push_back(HashItem());
  return static_cast<int>(t.items.size() - 1);
}

// From the slot the name hashes to, the first slot that is empty or whose
// first entry reads `classname` now.
int ProbeChain(State& st, const char* value, const char* classname) {
  int hash = CaseInsensitiveHash(value, kSlots);
  while (Item(st, hash).pev >= 0 && strcmp(ClassNow(st, Item(st, hash).pev), classname) != 0) {
    hash = (hash + 1) % kSlots;
  }
  return hash;
}

}  // namespace

void EmptyClassTable(State& st) {
  ClassTable& t = Table(st);
  t.items.assign(kSlots, HashItem());
  t.freeNodes.clear();
}

void AddToClassTable(State& st, int edict, const char* value) {
  if (Load<int32_t>(VarsAt(st, edict), hlabi::entvars::classname) == 0) return;
  int pevIndex = EntIndex(st, edict);
  int id = ProbeChain(st, value, ClassNow(st, edict));
  if (Item(st, id).pev < 0) {
    HashItem& head = Item(st, id);
    head.pev = edict;
    head.lastHash = -1;
    head.pevIndex = pevIndex;
    return;
  }
  int next = Item(st, id).next;
  while (next >= 0) {
    if (Item(st, id).pev == edict || Item(st, id).pevIndex >= pevIndex) break;
    id = next;
    next = Item(st, id).next;
  }
  int moved = edict;
  if (pevIndex < Item(st, id).pevIndex) {
    // The new entry takes this place; the one there goes after it.
    HashItem& here = Item(st, id);
    moved = here.pev;
    here.pev = edict;
    here.lastHash = -1;
    here.pevIndex = pevIndex;
    pevIndex = EntIndex(st, moved);
  }
  if (Item(st, id).pev == moved) return;   // already in the chain
  int node = NewNode(st);
  HashItem& added = Item(st, node);
  added.pev = moved;
  added.lastHash = -1;
  added.pevIndex = pevIndex;
  added.next = Item(st, id).next;
  Item(st, id).next = node;
}

void RemoveFromClassTable(State& st, int edict, const char* value) {
  int slot = ProbeChain(st, value, ClassNow(st, edict));
  if (Item(st, slot).pev < 0) return;
  int id = slot, last = slot;
  while (Item(st, id).next >= 0) {
    if (Item(st, id).pev == edict) break;
    last = id;
    id = Item(st, id).next;
  }
  if (Item(st, id).pev != edict) return;
  if (last == id) {
    HashItem& head = Item(st, id);
    if (head.next >= 0) {
      // The second entry's values move up; its node is never given back, as in the game.
      HashItem second = Item(st, head.next);
      head.pev = second.pev;
      head.pevIndex = second.pevIndex;
      head.lastHash = -1;
      head.next = second.next;
    } else {
      head.pev = -1;
      head.lastHash = -1;
      head.pevIndex = 0;
    }
    return;
  }
  if (Item(st, slot).lastHash == id) Item(st, slot).lastHash = -1;
  Item(st, last).next = Item(st, id).next;
  Table(st).freeNodes.push_back(id);
}

void* FindInClassTable(State& st, const void* start, const char* value) {
  int startIndex = start == nullptr ? 0 : EntityOfObject(st, start);
  int slot = ProbeChain(st, value, value);
  if (Item(st, slot).pev < 0) {
    Item(st, slot).lastHash = -1;
    return nullptr;
  }
  int id = slot;
  if (start != nullptr) {
    int cached = Item(st, slot).lastHash;
    if (cached >= 0 && Item(st, cached).pevIndex <= startIndex) id = cached;
    if (Item(st, id).pevIndex <= startIndex) {
      while (Item(st, id).pevIndex <= startIndex && Item(st, id).next >= 0) id = Item(st, id).next;
      // A start at or past the chain's last entry: the last one is the end,
      // any other last entry is found again.
      if (Item(st, id).pevIndex == startIndex) {
        Item(st, slot).lastHash = -1;
        return nullptr;
      }
    }
  }
  Item(st, slot).lastHash = id;
  int found = EntIndex(st, Item(st, id).pev);
  return NullEntity(st, found) ? nullptr : GameObjectOf(st, found);
}

int CountInClassTable(State& st, const char* value) {
  int count = 0;
  const int limit = st.maxEdicts + 1;
  for (void* e = FindInClassTable(st, nullptr, value); e != nullptr; e = FindInClassTable(st, e, value)) {
    if (++count > limit) Fatal("the game's count of %s never ends: its chain loops", value);
  }
  return count;
}

void MakeStringClass(State& st, int edict, const char* classname) {
  unsigned char* v = VarsAt(st, edict);
  if (Load<int32_t>(v, hlabi::entvars::classname) != 0) RemoveFromClassTable(st, edict, ClassNow(st, edict));
  Store<int32_t>(v, hlabi::entvars::classname, GameString(st, classname));
  AddToClassTable(st, edict, ClassNow(st, edict));
}

}  // namespace detail
}  // namespace sim
