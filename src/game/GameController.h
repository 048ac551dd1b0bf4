#pragma once

// Carries one level from the menu to the results: builds the level and the character from the
// stored settings, wires the character to the joysticks, the enchant pointer and the camera,
// dresses the level's tiles with its LevelSettings, keeps the game state, runs the game-start
// broadcast and ends the level with its rewards. Sits on the scene object "GameController" of
// MainScene; a level is played once per scene load.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "common/GameFlow.h"
#include "common/Tags.h"
#include "engine/core/NamedService.h"
#include "engine/core/Ref.h"
#include "engine/core/RunStatic.h"
#include "engine/core/SceneObject.h"
#include "engine/data/FieldCodecFwd.h"
#include "engine/data/TemplateRef.h"

namespace sr {
class Canvas;
class Image;
class Light;
class RectTransform;
class Renderer;
class Text;
class Button;
}  // namespace sr

namespace spellrun {

class AudioPlayer;
class CameraController;
class CastPointer;
class FloatingJoystick;
class LevelSettings;
class PlayerController;

/// The game-flow service, found by the scene-object name "GameController".
/// GameState and GAME_CONTROLLER_OBJECT_NAME come from GameFlow, the part the character calls.
class GameController final : public GameFlow {
 public:
  static constexpr std::string_view ENDPOINT_TAG = tags::Endpoint;  ///< the finish trigger
  static constexpr float FLOOR_HEIGHT = 0.0f;                       ///< the character's height, m
  static constexpr std::string_view FLOOR_TAG = tags::Floor;
  static constexpr std::string_view START_TILE_TAG = tags::StartTile;
  static constexpr std::string_view FINISH_TILE_TAG = tags::FinishTile;

  // Stored-settings keys.
  static constexpr std::string_view CURRENT_CHARACTER_PRESET_PREF_KEY = "CurrentCharacterPreset";
  static constexpr std::string_view CURRENT_LEVEL_PREF_KEY = "CurrentLevel";
  static constexpr std::string_view MAX_AVAILABLE_LEVEL_PREF_KEY = "MaxAvailableLevel";
  static constexpr std::string_view CHARACTER_PRESET_SOLD_PREF_KEY_PREFIX = "CharacterPresetSold_";
  static constexpr std::string_view GOLD_PREF_KEY = "Gold";
  static constexpr std::string_view PREFKEY_sessions_count = "PREFKEY_sessions_count";
  static constexpr std::string_view PREFKEY_last_played_level = "PREFKEY_last_played_level";

  static constexpr int NUMBER_OF_CHARACTER_PRESETS = 5;

  // The results' confirm button after a win and after a loss.
  static constexpr const char* CLAIM_BUTTON_TEXT = "CLAIM";
  static constexpr const char* CONTINUE_BUTTON_TEXT = "CONTINUE";

  // Design events and their field names.
  static constexpr std::string_view EVENT_game_start = "game_start";
  static constexpr std::string_view EVENT_level_start = "level_start";
  static constexpr std::string_view EVENT_level_complete = "level_complete";
  static constexpr std::string_view EVENT_fail = "fail";
  static constexpr std::string_view EVENT_restart = "restart";
  static constexpr std::string_view EVENT_main_menu = "main_menu";
  static constexpr std::string_view EVENT_soft_spent = "soft_spent";
  static constexpr std::string_view PROPERTY_count = "count";
  static constexpr std::string_view PROPERTY_level = "level";
  static constexpr std::string_view PROPERTY_time_spent = "time_spent";
  static constexpr std::string_view PROPERTY_name = "name";
  static constexpr std::string_view PROPERTY_amount = "amount";

  GameState CurrentGameState = GameState::Menu;   ///< starts at Menu with every scene load
  sr::Ref<sr::Canvas> tutorialCanvas;             ///< shown in Intro, hidden when play starts
  sr::Ref<sr::Canvas> engameCanvas;               ///< the end-of-level canvas
  sr::Ref<sr::RectTransform> endgameResultPanel;  ///< the results panel; bounces open
  sr::Ref<sr::Image> endgameBackground;           ///< the end canvas's background (unused)
  sr::Ref<sr::Text> sessionGoldText;              ///< results: money collected in the level
  sr::Ref<sr::Text> levelCompletedGoldText;       ///< results: the level's reward
  sr::Ref<sr::Text> totalGoldText;                ///< results: the sum of the two
  sr::Ref<sr::Button> claimButton;                ///< the results' confirm button; its label
  sr::Ref<sr::SceneObject> winRibbon;             ///< banner shown after a win
  sr::Ref<sr::SceneObject> lostRibbon;            ///< banner shown after a loss
  sr::Ref<sr::Text> goldUpperRightCorner;         ///< the stored gold total
  std::vector<sr::TemplateRef> Levels;            ///< one template per level
  std::vector<int> LevelWinGold;                  ///< reward per level, same indexing
  std::vector<sr::TemplateRef> Characters;        ///< one template per character preset
  sr::Ref<sr::Canvas> JoystickCanvas;             ///< both joysticks; shown when play starts
  sr::Ref<FloatingJoystick> JoystickMovement;     ///< handed to the character
  sr::Ref<FloatingJoystick> JoystickCast;         ///< handed to the character
  sr::Ref<spellrun::CastPointer> CastPointer;     ///< the enchant pointer
  sr::Ref<spellrun::CameraController> CameraController;  ///< the main camera's follow, at start
  sr::Ref<AudioPlayer> audioPlayer;                      ///< plays the win and lose clips
  sr::Ref<sr::Light> mainLight;                          ///< tinted per level
  sr::Ref<sr::Renderer> distandGroundRenderer;           ///< re-materialed per level

  /// The character built by the latest InitializeLevelAndCharacter (read by the door).
  static inline sr::RunStatic<sr::Ref<PlayerController>> playerController;

  /// Scene-set fields and the methods UI events call.
  static void Describe(sr::TypeBuilder<GameController>& type);

  /// The cached controller, looked up again (scene object "GameController") when none is cached
  /// or the cached one was destroyed; nullptr when there is none.
  static GameController* Instance();
  /// The length of Instance()'s Levels; -1 when there is no controller.
  static int NumberOfLevels();
  /// GameStart::AddListener: `callback` runs once at the next game start unless `owner` has
  /// been destroyed by then.
  static void AddListener(sr::SceneObject& owner, std::function<void()> callback);
  /// GameStart::SendEvent: runs the pending callbacks in registration order.
  static void GameStartSendEvent();

  /// The main menu's start: the tutorial on level 0, otherwise play starts at once.
  void CheckForIntro();
  /// Play starts: Active, joysticks shown, the start broadcast, the level-start event, timer 0.
  void SetGameActive() override;
  /// Tears down and rebuilds the level and the character from the stored settings, this frame.
  void ResetLevelAndCharacter();
  /// One more money piece collected in this level.
  void MoneyCollected() override;
  /// Ends the level: End, sound, results panel, level-end event, and after a win the unlock.
  void Endgame(bool win) override;
  /// After a win on the highest unlocked level that is not the last, selects and unlocks the
  /// next one.
  void RecalculateMaxAvailableLevelAndCharacter();
  /// The results panel's confirm: credits the level's gold, then SaveAndRestart().
  void OnOkButtonClicked();
  /// Flushes the stored settings, reports the return to the menu and reloads MainScene.
  void SaveAndRestart();

  /// CurrentGameState.
  GameState CurrentState() const override { return CurrentGameState; }
  /// Money pieces collected in the current level.
  int SessionGold() const { return sessionGold; }
  /// Real seconds of play in the current level.
  double LevelDuration() const { return levelDuration; }
  /// The level (from 0) the latest InitializeLevelAndCharacter built; -1 before the first.
  int BuiltLevel() const { return builtLevel; }
  /// The level instance, the character instance (null before the controller's start).
  sr::SceneObject* Level() const { return level.Get(); }
  sr::SceneObject* PlayerObject() const { return playerObject.Get(); }

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;
  void OnAppPause(bool paused) override;
  void OnAppFocus(bool focused) override;
  void OnAppQuit() override;

 private:
  static void InitCallback();
  static void OnHideStage(bool isGameShown);
  void RepairStoredProgress() const;
  void InitializeLevelAndCharacter();
  void ClearLevelAndCharacter();
  void DressLevel();
  void CalculateResultsAndSetupEngamePanel(bool win);

  int sessionGold = 0;  // money pieces collected in this level
  int totalGold = 0;    // gold earned by the level, set at its end
  sr::Ref<sr::SceneObject> playerObject;
  sr::Ref<PlayerController> player;
  sr::Ref<sr::SceneObject> level;
  sr::Ref<LevelSettings> currentLevelSettings;
  double levelDuration = 0.0;  // real seconds of play; double, so 60 frames make exactly 1 s
  int builtLevel = -1;         // the index into Levels of `level`

  static inline sr::NamedService<GameController> gameController{GAME_CONTROLLER_OBJECT_NAME};
};

}  // namespace spellrun
