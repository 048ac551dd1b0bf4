#pragma once

namespace sr {

/// The touches a platform follows: each touch that goes down takes a free slot until it lifts
/// (slot i is the engine's finger i + 1), and the slot remembers whether the immediate-mode GUI
/// took the press, so the rest of that touch stays away from the game too.
template <class Id, int N = 10>
class FingerSlots {
 public:
  /// The slot of touch `id` among those down; with `allocate`, a free slot for a new touch (not
  /// taken by the GUI). -1 when there is none: more touches than slots, or one never seen down.
  int Find(Id id, bool allocate) {
    for (int i = 0; i < N; ++i) {
      if (used[i] && ids[i] == id) return i;
    }
    if (!allocate) return -1;
    for (int i = 0; i < N; ++i) {
      if (!used[i]) {
        used[i] = true;
        ids[i] = id;
        takenByGui[i] = false;
        return i;
      }
    }
    return -1;
  }
  /// The touch in `slot` lifted.
  void Release(int slot) { used[slot] = false; }
  /// Every touch is forgotten (their releases will arrive elsewhere, if at all).
  void ReleaseAll() {
    for (bool& u : used)
      u = false;
  }
  /// Whether the GUI took the press of the touch in `slot`.
  bool& TakenByGui(int slot) { return takenByGui[slot]; }

 private:
  Id ids[N] = {};           // the platform's touch id per slot
  bool used[N] = {};        // the slot holds a touch that is down
  bool takenByGui[N] = {};  // the GUI took that touch's press
};

}  // namespace sr
