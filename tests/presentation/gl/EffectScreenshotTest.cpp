// The shipped effects as a player sees them: the real MainScene at 540×960, a level started, an
// effect set off just ahead of the runner, and frames drawn a few moments later. Each frame is
// compared with the same moment of an identical run without the effect, so a frame that comes
// out blank, or an effect that shows nothing, fails.
//
// With SPELLRUN_EFFECT_FRAMES set to a folder, every effect is set off on every level and each
// frame (and each level's view without an effect) is written there as a PNG; tools/
// effect_contact_sheet.py assembles them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "enchanting/Car.h"
#include "enchanting/EnchantHighlight.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/data/Instantiate.h"
#include "engine/platform/OffscreenContext.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/render/gl/Png.h"
#include "engine/storage/StoredSettings.h"
#include "game/GameController.h"
#include "hazards/MoneyCollectible.h"
#include "player/PlayerController.h"
#include "presentation/GameObjectPool.h"
#include "support/EngineTest.h"
#include "ui/MainMenuController.h"

namespace spellrun {
namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;
constexpr int kRunInFrames = 30;  // the runner is under way when the effect goes off

using Frame = std::vector<uint8_t>;

/// One effect: how to set it off (ahead of the runner at `ahead`), and when to look at it.
struct EffectCase {
  std::string name;
  std::function<sr::ParticleSystem*(sr::Vec3 ahead)> trigger;
  std::vector<int> moments;  // frames after the trigger
};

class EffectScreenshotTest : public sr::test::EngineTest {
 protected:
  EffectScreenshotTest() : context(kWidth, kHeight) {
    if (const char* folder = std::getenv("SPELLRUN_EFFECT_FRAMES")) framesFolder = folder;
  }

  ~EffectScreenshotTest() override { DropRenderer(); }

  void SetUp() override {
    if (!context.Ok()) GTEST_SKIP() << "no offscreen GL: " << context.Error();
  }

  void DropRenderer() { renderer.reset(); }

  /// A fresh run of the shipped MainScene on `level`, the level started and under way.
  void StartLevel(int level) {
    DropRenderer();
    UseShippedAssets();
    sr::Screen::width = kWidth;  // a run starts with the screen it was given
    sr::Screen::height = kHeight;
    sr::StoredSettings::Current().SetInt(GameController::CURRENT_LEVEL_PREF_KEY, level);
    sr::StoredSettings::Current().SetInt(GameController::MAX_AVAILABLE_LEVEL_PREF_KEY, level);
    // Drawn only at the moments looked at, not every frame.
    renderer = std::make_unique<sr::GlRenderer>(GetScene());
    ASSERT_TRUE(renderer->Initialise());
    ASSERT_TRUE(GetScene().LoadSceneNow("MainScene"));
    Step(2);
    sr::SceneObject* menu = FindAnywhere("MainMenu");
    ASSERT_NE(menu, nullptr);
    menu->GetComponentInChildren<MainMenuController>(true)->OnStartButtonClicked();
    if (GameController::Instance()->CurrentGameState == GameController::GameState::Intro) {
      GameController::Instance()->SetGameActive();
      if (sr::SceneObject* tutorial = FindAnywhere("TutorialCanvas")) tutorial->SetActive(false);
    }
    Step(kRunInFrames);
  }

  PlayerController& Runner() {
    return *GameController::Instance()->PlayerObject()->GetComponent<PlayerController>();
  }
  sr::Vec3 Ahead() { return Runner().GetTransform().Position() + sr::Vec3(0.0f, 0.0f, 4.0f); }

  Frame Pixels() {
    renderer->Render();
    return renderer->ReadPixels(kWidth, kHeight);
  }

  /// The frames of one run at each moment; with `withEffect` false the effect is set off too
  /// (so everything it changes besides its particles happens alike) but hidden at once.
  std::vector<Frame> Run(int level, const EffectCase& effect, bool withEffect) {
    StartLevel(level);
    std::vector<Frame> frames;
    if (HasFatalFailure()) return frames;
    sr::ParticleSystem* played = effect.trigger(Ahead());
    EXPECT_NE(played, nullptr) << effect.name;
    if (played != nullptr && !withEffect) played->GetObject().SetActive(false);
    int done = 0;
    for (int moment : effect.moments) {
      Step(moment - done);
      done = moment;
      frames.push_back(Pixels());
    }
    return frames;
  }

  /// Pixels that differ clearly between two frames.
  static int Changed(const Frame& a, const Frame& b) {
    int changed = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
      const int d =
          std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]);
      changed += d >= 60 ? 1 : 0;
    }
    return changed;
  }

  void Write(const std::string& name, const Frame& frame) {
    if (framesFolder.empty()) return;
    std::filesystem::create_directories(framesFolder);
    EXPECT_TRUE(sr::gl::WritePng(std::filesystem::path(framesFolder) / (name + ".png"), kWidth,
                                 kHeight, frame));
  }

  static sr::ParticleSystem* Played(sr::ParticleSystem* effect) {
    if (effect != nullptr) {
      effect->GetObject().SetActive(true);
      effect->Play();
    }
    return effect;
  }

  std::vector<EffectCase> Effects() {
    std::vector<EffectCase> effects;
    const char* pooled[] = {"boom", "wham", "slash", "push", "smash", "pow", "poof", "pop"};
    for (int kind : GameObjectPool::PS_INDECES) {
      effects.push_back(
          {pooled[kind],
           [kind](sr::Vec3 at) { return Played(GameObjectPool::GetParticleSystem(kind, at)); },
           {4, 14, 28}});
    }
    effects.push_back({"win",
                       [this](sr::Vec3) {
                         Runner().Win();
                         return Runner().winPS.Get();
                       },
                       {12, 45, 90}});
    effects.push_back({"lose",
                       [this](sr::Vec3) {
                         Runner().Lose();
                         return Runner().losePS.Get();
                       },
                       {6, 24, 48}});
    // A car and a coin made ahead of the runner show the enchant, the highlight, the car's
    // pick-up dust and the pick-up sparkle.
    auto made = [](const char* name, sr::Vec3 at) -> sr::SceneObject& {
      sr::SceneObject* object = sr::Instantiate(sr::TemplateRef{name}, at, sr::Quat(1, 0, 0, 0));
      EXPECT_NE(object, nullptr) << name;
      return *object;
    };
    auto car = [made](sr::Vec3 at) -> Car& {
      return *made("Car", at + sr::Vec3(1.5f, 0.0f, 0.0f)).GetComponent<Car>();
    };
    effects.push_back({"enchant",
                       [car](sr::Vec3 at) {
                         Car& c = car(at);
                         c.Enchant();
                         return c.enchantPS.Get();
                       },
                       {6, 24, 48}});
    effects.push_back({"highlight",
                       [car](sr::Vec3 at) {
                         Car& c = car(at);
                         return Played(c.GetComponent<EnchantHighlight>()->highlightPS.Get());
                       },
                       {6, 24, 48}});
    effects.push_back({"cardust",
                       [car](sr::Vec3 at) {
                         // As at a pick-up: the dust stays where the car was, the car goes.
                         Car& c = car(at);
                         sr::ParticleSystem* dust = c.shrinkPS.Get();
                         dust->GetTransform().SetParent(nullptr, true);
                         c.GetObject().SetActive(false);
                         return Played(dust);
                       },
                       {4, 14, 28}});
    effects.push_back({"pickup",
                       [made](sr::Vec3 at) {
                         return Played(
                             made("Money", at).GetComponent<MoneyCollectible>()->collectedPS.Get());
                       },
                       {4, 14, 28}});
    return effects;
  }

  sr::OffscreenContext context;
  std::unique_ptr<sr::GlRenderer> renderer;
  std::string framesFolder;
};

TEST_F(EffectScreenshotTest, EveryEffectShowsClearlyAtEachMomentOnItsLevel) {
  StartLevel(0);
  const int levels = GameController::NumberOfLevels();
  ASSERT_GT(levels, 0);
  const std::vector<EffectCase> effects = Effects();
  const bool everyLevel = !framesFolder.empty();
  for (int level = 0; level < levels; ++level) {
    if (everyLevel) {
      StartLevel(level);
      Write("level" + std::to_string(level + 1), Pixels());
    }
    for (size_t e = 0; e < effects.size(); ++e) {
      if (!everyLevel && static_cast<int>(e) % levels != level) continue;
      const EffectCase& effect = effects[e];
      SCOPED_TRACE(effect.name + " on level " + std::to_string(level + 1));
      const std::vector<Frame> without = Run(level, effect, false);
      const std::vector<Frame> with = Run(level, effect, true);
      ASSERT_EQ(with.size(), effect.moments.size());
      ASSERT_EQ(without.size(), effect.moments.size());
      for (size_t m = 0; m < with.size(); ++m) {
        // Within its first moments an effect covers at least 1/200 of the frame (a patch some
        // 50 pixels across); the last moment is its fade and may be nearly gone.
        if (m + 1 < with.size()) {
          EXPECT_GT(Changed(with[m], without[m]), kWidth * kHeight / 200)
              << "at frame " << effect.moments[m];
        }
        Write(effect.name + "-level" + std::to_string(level + 1) + "-" + std::to_string(m + 1),
              with[m]);
      }
    }
  }
}

}  // namespace
}  // namespace spellrun
