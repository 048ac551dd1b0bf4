// The browser's program: the game on the page's canvas. There is no command line; stored
// progress lives in IndexedDB, mounted at kDataDir before main() runs (web/storage.js), and the
// assets are preloaded at kAssetsDir.

#include <array>
#include <cstdio>
#include <string>

#include "app/App.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/audio/openal/OpenAlDevice.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Runtime.h"
#include "engine/platform/web/WebPlatform.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/RectTransform.h"
#include "game/GameController.h"
#include "player/PlayerController.h"

namespace {

constexpr const char* kDataDir = "/data";
constexpr const char* kAssetsDir = "/assets";
constexpr const char* kCanvas = "#canvas";
constexpr const char* kStartScene = "MainScene";

// The buttons a player (or the browser test) presses to get through a level.
constexpr const char* kButtons[] = {"StartButton", "ClaimButton"};

// Where each shown button's centre is, in screen pixels from the bottom-left corner.
std::string ButtonCentres() {
  std::string json;
  for (const char* name : kButtons) {
    const sr::SceneObject* object = sr::Scene::Current().Find(name);
    const sr::RectTransform* rect =
        object != nullptr ? object->GetComponent<sr::RectTransform>() : nullptr;
    if (rect == nullptr) continue;
    const std::array<sr::Vec3, 4> corners = rect->GetWorldCorners();
    const sr::Vec3 centre = (corners[0] + corners[2]) * 0.5f;
    char entry[120];
    std::snprintf(entry, sizeof entry, R"(%s"%s":[%.1f,%.1f])", json.empty() ? "" : ",", name,
                  centre.x, centre.y);
    json += entry;
  }
  return "{" + json + "}";
}

// What the page (and the browser test) can read of the game after every frame.
std::string PageState() {
  using spellrun::GameController;
  const sr::StoredSettings& settings = sr::StoredSettings::Current();
  const GameController* controller = GameController::Instance();
  const spellrun::PlayerController* player =
      controller != nullptr ? GameController::playerController->Get() : nullptr;
  const sr::Vec3 at = player != nullptr ? player->GetTransform().Position() : sr::Vec3(0.0f);
  char json[600];
  std::snprintf(json, sizeof json,
                R"({"frame":%lld,"time":%.3f,"state":%d,"player":%d,"x":%.3f,"z":%.3f,"gold":%d,)"
                R"("level":%d,"maxLevel":%d,"buttons":%s})",
                static_cast<long long>(sr::Time::frameCount), sr::Time::time,
                controller != nullptr ? static_cast<int>(controller->CurrentGameState) : -1,
                player != nullptr ? static_cast<int>(player->CurrentPlayerState) : -1, at.x, at.z,
                settings.GetInt(GameController::GOLD_PREF_KEY, 0),
                settings.GetInt(GameController::CURRENT_LEVEL_PREF_KEY, 0),
                settings.GetInt(GameController::MAX_AVAILABLE_LEVEL_PREF_KEY, 0),
                ButtonCentres().c_str());
  return json;
}

// The page's audio; a browser without Web Audio runs silent.
std::unique_ptr<sr::AudioDevice> OpenAudio() {
  std::string error;
  if (std::unique_ptr<sr::OpenAlDevice> device = sr::OpenAlDevice::Open("", error)) return device;
  sr::Log::Warning("no sound: ", error);
  return std::make_unique<sr::NullAudioDevice>(false);
}

// The run lives as long as the page: main() returns while the browser keeps calling frames.
struct PageRun {
  std::unique_ptr<sr::AudioDevice> audio = OpenAudio();
  sr::Runtime runtime{sr::RuntimeOptions{kDataDir, kAssetsDir, 1}};
  sr::WebPlatform platform{runtime};
};

}  // namespace

int main() {
  sr::RegisterTypes();
  static PageRun* run = new PageRun();
  sr::AudioDevice::SetCurrent(run->audio.get());
  std::string error;
  if (!run->platform.Open(kCanvas, error)) {
    sr::Log::Error("spellrun: ", error);
    return 1;
  }
  if (!run->runtime.GetScene().LoadSceneNow(kStartScene)) {
    sr::Log::Error("spellrun: cannot start: scene '", kStartScene, "' did not load");
    return 1;
  }
  run->platform.Start([] { sr::WebPlatform::PublishState(PageState()); });
  return 0;
}
