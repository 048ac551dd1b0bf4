#include "engine/core/Object.h"

#include <vector>

namespace sr {
namespace {

struct Slot {
  Object* object = nullptr;
  uint32_t generation = 1;  // the generation a new handle to this slot will get
};

struct Table {
  std::vector<Slot> slots = std::vector<Slot>(1);  // slot 0 is never used: index 0 is null
  std::vector<uint32_t> freeSlots;
  size_t live = 0;
};

Table& GetTable() {
  static Table table;
  return table;
}

}  // namespace

Object::Object() : handle(ObjectTable::Acquire(this)) {}

Object::~Object() {
  ObjectTable::Release(handle);
}

void Object::MarkDestroyPending() {
  destroyPending = true;
  ++ObjectTable::changes;
}

Object* ObjectTable::Resolve(Handle handle) {
  const Table& table = GetTable();
  if (handle.index >= table.slots.size()) return nullptr;
  const Slot& slot = table.slots[handle.index];
  return slot.object != nullptr && slot.generation == handle.generation ? slot.object : nullptr;
}

size_t ObjectTable::LiveCount() {
  return GetTable().live;
}

Handle ObjectTable::Acquire(Object* object) {
  Table& table = GetTable();
  uint32_t index;
  if (!table.freeSlots.empty()) {
    index = table.freeSlots.back();
    table.freeSlots.pop_back();
  } else {
    index = static_cast<uint32_t>(table.slots.size());
    table.slots.emplace_back();
    // Every slot may come back at once: room for them all now lets Release never allocate,
    // so destroying objects mid-level costs no heap call.
    if (table.freeSlots.capacity() < table.slots.capacity())
      table.freeSlots.reserve(table.slots.capacity());
  }
  Slot& slot = table.slots[index];
  slot.object = object;
  ++table.live;
  ++changes;
  return Handle{index, slot.generation};
}

void ObjectTable::Release(Handle handle) {
  Table& table = GetTable();
  Slot& slot = table.slots[handle.index];
  slot.object = nullptr;
  // Skip 0 on wrap-around so a released slot can never hand out the null generation.
  slot.generation = slot.generation == UINT32_MAX ? 1 : slot.generation + 1;
  table.freeSlots.push_back(handle.index);
  --table.live;
  ++changes;
}

}  // namespace sr
