/*
 * Takes a level from its build to its payout within one scene load. OnCreate repairs the stored
 * indices, OnStart builds the level and character they select, CheckForIntro or SetGameActive
 * begins play, Endgame shows the results, and OnOkButtonClicked pays out and reloads the scene.
 * The stored settings link these steps: a menu changes the choice there and ResetLevelAndCharacter
 * rebuilds from it. Gold stays in sessionGold and totalGold during the level, and this class adds
 * it to the stored total only on the confirm click.
 */
#include "game/GameController.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "common/GameStart.h"
#include "enchanting/CastPointer.h"
#include "engine/anim/Tweens.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/data/Instantiate.h"
#include "engine/data/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/services/Analytics.h"
#include "engine/services/Social.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/LevelSettings.h"
#include "player/FloatingJoystick.h"
#include "player/PlayerController.h"
#include "presentation/AudioPlayer.h"
#include "presentation/CameraController.h"

namespace spellrun {

namespace {

sr::StoredSettings& Settings() {
  return sr::StoredSettings::Current();
}

// Gold totals stop at the largest storable amount: a wrapped sum would store negative gold.
int AddGold(int a, int b) {
  // Added in 64 bits, so 2147483647 + 1 really gives 2147483648 and is then cut back to
  // 2147483647.
  const long long sum = static_cast<long long>(a) + b;
  return static_cast<int>(
      std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Brings one stored index into 0..count-1; true when it had to.
bool Clamp(std::string_view key, int count, int fallback) {
  // A missing key reads as 0, which is in range for any non-empty list, so a fresh install needs
  // no repair.
  const int stored = Settings().GetInt(key, 0);
  if (stored >= 0 && stored < count) return false;
  // The fallback is brought into range as well. The inner max keeps the upper bound from dropping
  // below 0, since std::clamp requires a lower bound no greater than the upper one.
  const int repaired = std::clamp(fallback, 0, std::max(count - 1, 0));
  sr::Log::Warning("stored \"", key, "\" is ", stored, ", outside 0..", count - 1, "; using ",
                   repaired, " instead");
  Settings().SetInt(key, repaired);
  return true;
}

}  // namespace

// Scenes and UI events refer to these strings, so a changed spelling has to be changed in the
// scene data too. CameraController is not listed because OnStart finds it on the main camera.
void GameController::Describe(sr::TypeBuilder<GameController>& type) {
  type.Field("tutorialCanvas", &GameController::tutorialCanvas)
      .Field("engameCanvas", &GameController::engameCanvas)
      .Field("endgameResultPanel", &GameController::endgameResultPanel)
      .Field("endgameBackground", &GameController::endgameBackground)
      .Field("sessionGoldText", &GameController::sessionGoldText)
      .Field("levelCompletedGoldText", &GameController::levelCompletedGoldText)
      .Field("totalGoldText", &GameController::totalGoldText)
      .Field("claimButton", &GameController::claimButton)
      .Field("winRibbon", &GameController::winRibbon)
      .Field("lostRibbon", &GameController::lostRibbon)
      .Field("goldUpperRightCorner", &GameController::goldUpperRightCorner)
      .Field("Levels", &GameController::Levels)
      .Field("LevelWinGold", &GameController::LevelWinGold)
      .Field("Characters", &GameController::Characters)
      .Field("JoystickCanvas", &GameController::JoystickCanvas)
      .Field("JoystickMovement", &GameController::JoystickMovement)
      .Field("JoystickCast", &GameController::JoystickCast)
      .Field("CastPointer", &GameController::CastPointer)
      .Field("audioPlayer", &GameController::audioPlayer)
      .Field("mainLight", &GameController::mainLight)
      .Field("distandGroundRenderer", &GameController::distandGroundRenderer)
      .Method("CheckForIntro", &GameController::CheckForIntro)
      .Method("ResetLevelAndCharacter", &GameController::ResetLevelAndCharacter)
      .Method("OnOkButtonClicked", &GameController::OnOkButtonClicked);
}

GameController* GameController::Instance() {
  return gameController.Find();
}

int GameController::NumberOfLevels() {
  const GameController* controller = Instance();
  return controller != nullptr ? static_cast<int>(controller->Levels.size()) : -1;
}

void GameController::AddListener(sr::SceneObject& owner, std::function<void()> callback) {
  GameStart::AddListener(owner, std::move(callback));
}

void GameController::GameStartSendEvent() {
  GameStart::SendEvent();
}

void GameController::OnCreate() {
  sr::Time::vSyncCount = 0;
  sr::Time::targetFrameRate = 60;
  *gameController = this;
  RepairStoredProgress();
  // The first win of a fresh install writes these for the first time.
  Settings().ReserveKeys({CURRENT_LEVEL_PREF_KEY, MAX_AVAILABLE_LEVEL_PREF_KEY, GOLD_PREF_KEY});
  // MainScene is loaded again after a level, so the SDK may already be initialized from an earlier
  // load; then it only needs activating.
  if (sr::Social::IsInitialized()) {
    sr::Social::ActivateApp();
    return;
  }
  // Plain functions: the SDK keeps the hide/show callback across scene loads, longer than this.
  sr::Social::Initialize(&GameController::InitCallback, &GameController::OnHideStage);
}

void GameController::InitCallback() {
  if (sr::Social::IsInitialized())
    sr::Social::ActivateApp();
  else
    sr::Log::Warning("Failed to initialize the social SDK");
}

// Coming back sets the time scale to 1 outright, whatever it was before the game was hidden.
void GameController::OnHideStage(bool isGameShown) {
  sr::Time::timeScale = isGameShown ? 1.0f : 0.0f;
}

// The game's own writers keep the stored progress in range; a damaged or hand-edited settings
// file (or a build with fewer levels) is brought back in range once, at creation, so the menus,
// the build and the rewards all see the same valid values.
void GameController::RepairStoredProgress() const {
  const int levels = static_cast<int>(Levels.size());
  if (levels > 0) {
    // Read before its own repair, so it may still be out of range; the min below and the clamp
    // inside Clamp make it a valid fallback. With 5 levels, a stored current level of 9 and a
    // maximum of 3, the current level becomes 3.
    const int max = Settings().GetInt(MAX_AVAILABLE_LEVEL_PREF_KEY, 0);
    Clamp(CURRENT_LEVEL_PREF_KEY, levels, std::min(max, levels - 1));
    Clamp(MAX_AVAILABLE_LEVEL_PREF_KEY, levels, levels - 1);
    // Keeps the maximum from lying below the current level.
    // RecalculateMaxAvailableLevelAndCharacter unlocks only when the two are equal, so winning a
    // level above the maximum would unlock nothing.
    const int current = Settings().GetInt(CURRENT_LEVEL_PREF_KEY, 0);
    if (Settings().GetInt(MAX_AVAILABLE_LEVEL_PREF_KEY, 0) < current)
      Settings().SetInt(MAX_AVAILABLE_LEVEL_PREF_KEY, current);
  }
  if (!Characters.empty())
    Clamp(CURRENT_CHARACTER_PRESET_PREF_KEY, static_cast<int>(Characters.size()), 0);
}

void GameController::OnStart() {
  sessionGold = 0;
  // The camera is looked up before the build, because InitializeLevelAndCharacter hands the new
  // character to it.
  sr::Camera* camera = sr::Camera::Main();
  CameraController =
      camera != nullptr ? camera->GetComponent<spellrun::CameraController>() : nullptr;
  InitializeLevelAndCharacter();
  if (sr::Text* label = goldUpperRightCorner.Get())
    label->text = std::to_string(Settings().GetInt(GOLD_PREF_KEY, 0));
}

void GameController::InitializeLevelAndCharacter() {
  if (Levels.empty() || Characters.empty()) {
    sr::Log::Error("GameController: no level or character templates; nothing is built");
    return;
  }
  RepairStoredProgress();  // a menu may have stored a choice since the creation
  // The repair above is what permits this cast and the unchecked indexing below: a negative stored
  // value would turn into a huge index.
  const auto stored = [](std::string_view key) {
    return static_cast<size_t>(Settings().GetInt(key, 0));
  };
  const sr::Quat unrotated = glm::identity<sr::Quat>();
  // Kept apart from the stored level, which can move on to the next one after a win while this
  // level is still standing.
  builtLevel = static_cast<int>(stored(CURRENT_LEVEL_PREF_KEY));
  level = sr::Instantiate(Levels[static_cast<size_t>(builtLevel)], sr::Vec3(0.0f), unrotated);
  const size_t preset = stored(CURRENT_CHARACTER_PRESET_PREF_KEY);
  playerObject = sr::Instantiate(Characters[preset], sr::Vec3(0.0f, FLOOR_HEIGHT, 0.0f), unrotated);

  // The member and the static reference are both replaced, even when the result is null, so
  // neither goes on naming the previous character.
  player = playerObject != nullptr ? playerObject->GetComponent<PlayerController>() : nullptr;
  *playerController = player;
  if (PlayerController* character = player.Get()) {
    // The character and the pointer refer to each other, so a rebuild has to renew both
    // directions. The camera is set up last, when the character already has its pointer and
    // joysticks.
    if (spellrun::CastPointer* pointer = CastPointer.Get()) pointer->PlayerController = character;
    character->CastPointer = CastPointer;
    character->JoystickCast = JoystickCast;
    character->JoystickMovement = JoystickMovement;
    if (spellrun::CameraController* camera = CameraController.Get())
      camera->SetupCamera(character, CastPointer.Get(), true);
  }

  sr::SceneObject* levelObject = level.Get();
  currentLevelSettings =
      levelObject != nullptr ? levelObject->GetComponentInChildren<LevelSettings>() : nullptr;
  DressLevel();
}

// Applies the level's LevelSettings to its tagged tiles and also to the distant ground, light, fog
// and sky, which belong to the scene and outlive a rebuild. They keep the look of the previous
// level until the next one sets them, and a level without settings leaves them as they are.
void GameController::DressLevel() {
  const LevelSettings* settings = currentLevelSettings.Get();
  sr::SceneObject* levelObject = level.Get();
  if (settings == nullptr || levelObject == nullptr) {
    if (levelObject != nullptr)
      sr::Log::Warning("level '", levelObject->Name(), "' has no LevelSettings; left undressed");
    return;
  }
  // The table holds addresses of materials inside the settings component, so it must not outlive
  // that component. Both walls share one material.
  const std::pair<std::string_view, const sr::MaterialRef*> dressing[] = {
      {FLOOR_TAG, &settings->floor},        {START_TILE_TAG, &settings->start},
      {FINISH_TILE_TAG, &settings->finish}, {tags::WallLeft, &settings->wall},
      {tags::WallRight, &settings->wall},
  };
  std::vector<sr::SceneObject*> tagged;
  for (const auto& [tag, material] : dressing) {
    tagged.clear();
    GetObject().GetScene().FindAllWithTag(tag, tagged);
    // The previous level's tiles are still alive until the end of the frame: skip them.
    for (sr::SceneObject* tile : tagged)
      if (tile->GetTransform().IsChildOf(levelObject->GetTransform()))
        if (sr::Renderer* renderer = tile->GetComponent<sr::Renderer>())
          renderer->SetSharedMaterial(*material);
  }
  if (sr::Renderer* ground = distandGroundRenderer.Get())
    ground->SetSharedMaterial(settings->distantGround);
  if (sr::Light* light = mainLight.Get()) light->color = settings->mainLightColor;
  sr::Scene& scene = GetObject().GetScene();
  if (sr::Fog* fog = sr::Fog::Find(scene)) fog->color = settings->fogColor;
  if (sr::Sky* sky = sr::Sky::Find(scene)) {
    sky->zenith = settings->skyColor;
    sky->horizon = settings->fogColor;  // the far end of the level melts into the sky
  }
  // The confetti belongs to the character, so each rebuilt character starts with its template's
  // colours; an empty confettiColors list leaves those in place.
  const PlayerController* runner = player.Get();
  if (sr::ParticleSystem* confetti = runner != nullptr ? runner->winPS.Get() : nullptr)
    if (!settings->confettiColors.empty()) confetti->ReplacePalette(settings->confettiColors);
}

// Stops the camera before its character goes away. The destroyed objects stay alive until the end
// of the frame, so during a reset the old and the new level exist side by side, which is why
// DressLevel filters tiles by parent.
void GameController::ClearLevelAndCharacter() {
  if (spellrun::CameraController* camera = CameraController.Get()) camera->Active = false;
  if (sr::SceneObject* object = playerObject.Get()) GetObject().GetScene().Destroy(*object);
  if (sr::SceneObject* object = level.Get()) GetObject().GetScene().Destroy(*object);
}

void GameController::ResetLevelAndCharacter() {
  ClearLevelAndCharacter();
  InitializeLevelAndCharacter();
}

// The tutorial depends on the stored level alone, not on a first-run flag, so it comes back
// whenever level 0 is started. In the Intro state play waits for a separate call to SetGameActive.
void GameController::CheckForIntro() {
  if (Settings().GetInt(CURRENT_LEVEL_PREF_KEY, 0) != 0) {
    SetGameActive();
    return;
  }
  CurrentGameState = GameState::Intro;
  sr::SetObjectActive(tutorialCanvas.Get(), true);
}

void GameController::SetGameActive() {
  CurrentGameState = GameState::Active;
  sr::SetObjectActive(tutorialCanvas.Get(), false);
  sr::SetObjectActive(JoystickCanvas.Get(), true);
  // The state and the joystick canvas are set before the broadcast, so its callbacks already see
  // the game as Active.
  GameStartSendEvent();
  const int currentLevel = Settings().GetInt(CURRENT_LEVEL_PREF_KEY, 0);
  // Without a stored last level the default of -1 matches no valid index, and the event is a level
  // start, not a restart.
  const bool replaying = Settings().GetInt(PREFKEY_last_played_level, -1) == currentLevel;
  sr::Analytics::DesignEvent(replaying ? EVENT_restart : EVENT_level_start,
                             {{std::string(PROPERTY_level), currentLevel}});
  levelDuration = 0.0;
}

void GameController::OnFrame() {
  // Time spent in the menu, the tutorial and the results is left out, and unscaled time keeps the
  // figure independent of timeScale.
  if (CurrentGameState == GameState::Active) levelDuration += sr::Time::unscaledDeltaTime;
}

void GameController::MoneyCollected() {
  sessionGold = AddGold(sessionGold, 1);
}

void GameController::Endgame(bool win) {
  CurrentGameState = GameState::End;
  if (AudioPlayer* sounds = AudioPlayer::LinkedOrInstance(audioPlayer))
    sounds->PlayClip(win ? sounds->win : sounds->lose);
  sr::SetObjectActive(engameCanvas.Get(), true);
  // Fills in the labels and ribbons before the panel is activated below.
  CalculateResultsAndSetupEngamePanel(win);
  if (sr::RectTransform* panel = endgameResultPanel.Get()) {
    panel->GetObject().SetActive(true);
    sr::Tween::Scale(panel->GetTransform(), sr::Vec3(1.0f), 1.0f).SetEase(sr::Ease::BounceOut);
  }
  // The cast drops the fraction, so 59.9 seconds of play are reported as 59.
  sr::Analytics::DesignEvent(
      win ? EVENT_level_complete : EVENT_fail,
      {{std::string(PROPERTY_level), Settings().GetInt(CURRENT_LEVEL_PREF_KEY, 0)},
       {std::string(PROPERTY_time_spent), static_cast<int32_t>(levelDuration)}});
  // The unlock has to come last: it moves the stored current level on, while the reward and the
  // event above read that key for the level just played. After a win on level 2 the event reports
  // 2, and only then may the key become 3.
  if (win) RecalculateMaxAvailableLevelAndCharacter();
}

// The reward stays 0 after a loss, and also after a win on a level without a LevelWinGold entry,
// which is logged. With 12 pieces collected and an entry of 50, the total is 62 after a win and 12
// after a loss.
void GameController::CalculateResultsAndSetupEngamePanel(bool win) {
  int reward = 0;
  if (win) {
    const int current = Settings().GetInt(CURRENT_LEVEL_PREF_KEY, 0);
    if (current >= 0 && static_cast<size_t>(current) < LevelWinGold.size())
      reward = LevelWinGold[static_cast<size_t>(current)];
    else
      sr::Log::Warning("GameController: no LevelWinGold entry for level ", current);
  }
  if (sr::Text* label = sessionGoldText.Get()) label->text = std::to_string(sessionGold);
  if (sr::Text* label = levelCompletedGoldText.Get()) label->text = std::to_string(reward);
  // Only remembered and shown here; OnOkButtonClicked adds it to the stored gold.
  totalGold = AddGold(sessionGold, reward);
  if (sr::Text* label = totalGoldText.Get()) label->text = std::to_string(totalGold);
  if (sr::SceneObject* ribbon = winRibbon.Get()) ribbon->SetActive(win);
  if (sr::SceneObject* ribbon = lostRibbon.Get()) ribbon->SetActive(!win);
  // After a loss there is no reward to claim: the button only goes on, with what was collected.
  if (const sr::Button* button = claimButton.Get()) {
    if (auto* label = button->GetObject().GetComponentInChildren<sr::Text>(true))
      label->text = win ? CLAIM_BUTTON_TEXT : CONTINUE_BUTTON_TEXT;
  }
}

void GameController::RecalculateMaxAvailableLevelAndCharacter() {
  const int max = Settings().GetInt(MAX_AVAILABLE_LEVEL_PREF_KEY, 0);
  const int current = Settings().GetInt(CURRENT_LEVEL_PREF_KEY, 0);
  // With 5 levels, a win at maximum 2 and current 2 moves both to 3, a replay of level 1 changes
  // nothing, and at 4 there is no further level. The size is cast before 1 is subtracted, so an
  // empty list gives -1 and not a wrapped unsigned value.
  if (max == current && max < static_cast<int>(Levels.size()) - 1) {
    Settings().SetInt(CURRENT_LEVEL_PREF_KEY, max + 1);
    Settings().SetInt(MAX_AVAILABLE_LEVEL_PREF_KEY, max + 1);
  }
}

// The credit comes before SaveAndRestart so that its flush includes the new sum. totalGold is
// still 0 if no level has ended since the scene was loaded.
void GameController::OnOkButtonClicked() {
  Settings().SetInt(GOLD_PREF_KEY, AddGold(Settings().GetInt(GOLD_PREF_KEY, 0), totalGold));
  SaveAndRestart();
}

void GameController::SaveAndRestart() {
  // Flushed ahead of the scene change, so the gold and any unlock do not depend on the load
  // completing.
  Settings().Flush();
  sr::Analytics::DesignEvent(EVENT_main_menu);
  GetObject().GetScene().LoadScene("MainScene");
}

// A mobile system may end a paused app without any quit call, so pausing and losing focus flush
// the settings as well as quitting; resuming and regaining focus need no write.
void GameController::OnAppPause(bool paused) {
  if (paused) Settings().Flush();
}

void GameController::OnAppFocus(bool focused) {
  if (!focused) Settings().Flush();
}

void GameController::OnAppQuit() {
  Settings().Flush();
}

}  // namespace spellrun
