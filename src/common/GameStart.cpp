#include "common/GameStart.h"

#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/RunStatic.h"
#include "engine/core/SceneObject.h"

namespace spellrun {
namespace {

// Entry i of the callbacks belongs to entry i of the owners; only AddListener and SendEvent
// change them, always together. Kept for the whole app run, across scene loads.
sr::RunStatic<std::vector<sr::Ref<sr::SceneObject>>> listeners;
sr::RunStatic<std::vector<std::function<void()>>> callbacks;

}  // namespace

void GameStart::AddListener(sr::SceneObject& owner, std::function<void()> callback) {
  listeners->emplace_back(owner);
  callbacks->push_back(std::move(callback));
}

void GameStart::SendEvent() {
  std::vector<sr::Ref<sr::SceneObject>>& owners = *listeners;
  std::vector<std::function<void()>>& pending = *callbacks;
  while (!owners.empty()) {
    // Taken out before it runs: a callback may register more listeners, which moves the lists.
    const bool ownerAlive = owners.front() != nullptr;
    std::function<void()> callback = std::move(pending.front());
    owners.erase(owners.begin());
    pending.erase(pending.begin());
    if (ownerAlive && callback) callback();
  }
}

}  // namespace spellrun
