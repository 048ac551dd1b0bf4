#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sr {

class Behaviour;

/// The behaviours that receive one hook, kept in creation order. A pass survives behaviours
/// leaving the list while it runs (their entries go empty and are skipped); behaviours joining
/// during a pass are added after it, so they are first called in the next pass.
class HookList {
 public:
  /// Adds a behaviour at its place in creation order.
  void Add(Behaviour& behaviour);
  /// Removes it; it is not called again, even later in a pass that is running.
  void Remove(Behaviour& behaviour);

  /// Calls `call(behaviour)` for every member, in creation order.
  template <class Call>
  void ForEach(Call&& call) {
    ++passes;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (Behaviour* b = entries[i].behaviour) call(*b);
    }
    if (--passes == 0) Settle();
  }

  size_t Size() const { return entries.size() - holes + pending.size(); }

  /// Makes room for `members` behaviours at once, so that joining in play (an effect or a
  /// panel first activated) never grows the lists. Removed members leave holes until more
  /// than half are empty, so the entries need room for twice as many.
  void Expect(size_t members) {
    if (entries.capacity() < members * 2) entries.reserve(members * 2);
    if (pending.capacity() < members) pending.reserve(members);
  }

 private:
  struct Entry {
    Behaviour* behaviour;
    uint64_t sequence;
  };
  void Insert(Entry entry);
  void Settle();

  std::vector<Entry> entries;  // sorted by sequence; removed members leave empty entries
  std::vector<Entry> pending;  // joined during a pass
  size_t holes = 0;
  int passes = 0;
};

}  // namespace sr
