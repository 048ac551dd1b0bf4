#include "engine/core/HookList.h"

#include <algorithm>

#include "engine/core/Behaviour.h"

namespace sr {
namespace {

bool BySequence(const auto& entry, uint64_t sequence) {
  return entry.sequence < sequence;
}

}  // namespace

void HookList::Add(Behaviour& behaviour) {
  const Entry entry{&behaviour, behaviour.Sequence()};
  if (passes > 0) {
    pending.push_back(entry);
  } else {
    Insert(entry);
  }
}

void HookList::Remove(Behaviour& behaviour) {
  for (auto it = pending.begin(); it != pending.end(); ++it) {
    if (it->behaviour == &behaviour) {
      pending.erase(it);
      return;
    }
  }
  auto it =
      std::lower_bound(entries.begin(), entries.end(), behaviour.Sequence(), BySequence<Entry>);
  if (it == entries.end() || it->behaviour != &behaviour) return;
  it->behaviour = nullptr;
  ++holes;
  // Empty entries keep their sequence, so the list stays searchable; squeeze them out only
  // when they are many, or tearing down a big scene would be quadratic.
  if (passes == 0 && holes * 2 > entries.size()) Settle();
}

void HookList::Insert(Entry entry) {
  auto it = std::lower_bound(entries.begin(), entries.end(), entry.sequence, BySequence<Entry>);
  entries.insert(it, entry);
}

void HookList::Settle() {
  if (holes > 0) {
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const Entry& e) { return e.behaviour == nullptr; }),
                  entries.end());
    holes = 0;
  }
  for (const Entry& entry : pending)
    Insert(entry);
  pending.clear();
}

}  // namespace sr
