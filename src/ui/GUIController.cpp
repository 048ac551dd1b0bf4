/*
 * Draws an immediate-mode panel over the game and runs the shortcuts behind its buttons. OnStart
 * restores the stored profile number, OnFrame flips the visibility flag, and OnGui draws the
 * buttons and acts on them in the same pass while that flag is set. A profile row goes through
 * StoreProfile, so the stored number and the volume's profile change together. The frame-pacing
 * methods stand apart from the panel: Describe registers them by name, and they write the engine's
 * global time settings.
 */
#include "ui/GUIController.h"

#include <limits>
#include <string>

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/Gui.h"
#include "game/GameController.h"

namespace spellrun {
namespace {

constexpr const char* kSceneName = "MainScene";
constexpr int kOverlayGold = 5000;
constexpr float kFontSize = 30.0f;
constexpr sr::GuiRect kPanel{10.0f, 10.0f, 300.0f, 1000.0f};

// Both settings are global, so they are written as a pair: a target of 60 from an earlier choice
// cannot outlive a switch to -1.
void SetPacing(int vSyncCount, int targetFrameRate) {
  sr::Time::vSyncCount = vSyncCount;
  sr::Time::targetFrameRate = targetFrameRate;
}

sr::StoredSettings& Store() {
  return sr::StoredSettings::Current();
}

}  // namespace

int FramerateReadout(float gameDelta) {
  constexpr int kLowest = std::numeric_limits<int>::min();
  // The negated test also catches NaN, which would slip past a plain `gameDelta <= 0` check.
  if (!(gameDelta > 0.0f)) return kLowest;
  const double rate = 1.0 / static_cast<double>(gameDelta);
  // Converting an out-of-range double to int is undefined; such a rate reads as the lowest int,
  // which is what the overlay shows for a stopped clock as well.
  if (rate >= 2147483648.0) return kLowest;
  // The cast drops the fraction: a step of 0.016 s gives about 62.5 and reads as 62.
  return static_cast<int>(rate);
}

void GUIController::Describe(sr::TypeBuilder<GUIController>& type) {
  type.Field("volume", &GUIController::volume)
      .Field("profile42", &GUIController::profile42)
      .Field("profile48", &GUIController::profile48)
      .Field("profile49", &GUIController::profile49)
      .Field("profileRemaining", &GUIController::profileRemaining)
      .Method("SetVsync1", &GUIController::SetVsync1)
      .Method("SetVsync2", &GUIController::SetVsync2)
      .Method("SetVsync0_Default", &GUIController::SetVsync0_Default)
      .Method("SetVsync0_60FPS", &GUIController::SetVsync0_60FPS)
      .Method("SetVsync0_120FPS", &GUIController::SetVsync0_120FPS);
}

void GUIController::OnStart() {
  showGUI = false;
  // With nothing stored yet, the default 0 selects profile42.
  ApplyProfile(Store().GetInt(VOLUME_PROFILE_PREF_KEY, 0));
}

void GUIController::OnFrame() {
  if (sr::Input::GetKeyDown(sr::KeyCode::Escape)) showGUI = !showGUI;
}

// The panel has no second "MaxLevel" button that sets the gold: the "Gold" row does that under
// its own name.
void GUIController::OnGui() {
  if (!showGUI) return;
  sr::Gui::Skin().label.fontSize = kFontSize;
  sr::Gui::Skin().button.fontSize = kFontSize;
  sr::Gui::SetColor(sr::Color{1.0f, 0.0f, 0.0f, 1.0f});
  sr::Gui::BeginArea(kPanel);
  if (sr::Gui::Button("Reload")) sr::Scene::Current().LoadScene(kSceneName);
  if (sr::Gui::Button("MaxLevel")) {
    // Level indices are 0-based, so with 10 levels both keys receive 9: everything is unlocked and
    // the last level becomes the current one before the scene reloads.
    const int last = GameController::NumberOfLevels() - 1;
    Store().SetInt(GameController::MAX_AVAILABLE_LEVEL_PREF_KEY, last);
    Store().SetInt(GameController::CURRENT_LEVEL_PREF_KEY, last);
    sr::Scene::Current().LoadScene(kSceneName);
  }
  if (sr::Gui::Button("Gold")) {
    Store().SetInt(GameController::GOLD_PREF_KEY, kOverlayGold);
    sr::Scene::Current().LoadScene(kSceneName);
  }
  const char* const rows[] = {"Profile 42", "Profile 48", "Profile 49", "Profile REmaining"};
  // The row's position is the number ApplyProfile switches on, so the labels must keep the order
  // of its cases.
  for (int number = 0; number < 4; ++number) {
    if (sr::Gui::Button(rows[number])) StoreProfile(number);
  }
  sr::Gui::Label("Framerate: " + std::to_string(FramerateReadout(sr::Time::deltaTime)));
  sr::Gui::EndArea();
}

void GUIController::StoreProfile(int number) {
  Store().SetInt(VOLUME_PROFILE_PREF_KEY, number);
  ApplyProfile(number);
}

// An instance assignment: the volume's shared profile stays as the scene made it.
void GUIController::ApplyProfile(int number) {
  sr::PostProcessVolume* target = volume.Get();
  // Without a volume there is nothing to switch, but a number that came through StoreProfile has
  // already been stored for later starts.
  if (target == nullptr) return;
  switch (number) {
    case 0:
      target->profile = profile42;
      break;
    case 1:
      target->profile = profile48;
      break;
    case 2:
      target->profile = profile49;
      break;
    // Number 3 lands here together with any unknown one, such as -1 or 7.
    default:
      target->profile = profileRemaining;
      break;
  }
}

void GUIController::SetVsync1() {
  SetPacing(1, -1);
}

void GUIController::SetVsync2() {
  SetPacing(2, -1);
}

void GUIController::SetVsync0_Default() {
  SetPacing(0, -1);
}

void GUIController::SetVsync0_60FPS() {
  SetPacing(0, 60);
}

void GUIController::SetVsync0_120FPS() {
  SetPacing(0, 120);
}

}  // namespace spellrun
