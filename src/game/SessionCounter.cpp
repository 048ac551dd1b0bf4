/*
 * Counts app runs in the stored settings and reports the new count to analytics, all from
 * OnCreate. A copy that finds another tagged object besides its own leaves before it touches the
 * count.
 */
#include "game/SessionCounter.h"

#include <limits>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/services/Analytics.h"
#include "engine/storage/StoredSettings.h"
#include "game/GameController.h"

namespace spellrun {

void SessionCounter::OnCreate() {
  sr::Scene& scene = GetObject().GetScene();
  std::vector<sr::SceneObject*> counters;
  scene.FindAllWithTag(SESSION_COUNTER_TAG, counters);
  // The search finds this object as well, so a single hit means that it is the first copy.
  if (counters.size() > 1) {
    scene.Destroy(GetObject());
    return;
  }
  scene.KeepAcrossLoads(GetObject());
  sr::Analytics::Initialize();
  sr::StoredSettings& settings = sr::StoredSettings::Current();
  const int stored = settings.GetInt(GameController::PREFKEY_sessions_count, 0);
  // Holds at the largest int, where adding one would overflow; a first run reads 0 and stores 1.
  const int count = stored < std::numeric_limits<int>::max() ? stored + 1 : stored;
  settings.SetInt(GameController::PREFKEY_sessions_count, count);
  // Stored at once: a run that is killed before the next flush must not hand its number on.
  settings.Flush();
  sr::Analytics::DesignEvent(GameController::EVENT_game_start,
                             {{std::string(GameController::PROPERTY_count), count}});
}

}  // namespace spellrun
