#include "engine/services/Social.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "support/EngineTest.h"

namespace sr {
namespace {

// A fresh app run; records what the social stand-in calls back.
class SocialTest : public test::EngineTest {
 protected:
  // The game's own use: activate when initialised, else initialise and activate on completion.
  void StartLikeTheGame() {
    if (Social::IsInitialized()) {
      Social::ActivateApp();
      return;
    }
    Social::Initialize(
        [this] {
          ++completions;
          initialisedInCallback.push_back(Social::IsInitialized());
          // Completion is also called after a failed attempt, so it has to ask before activating;
          // otherwise the activation would be refused with a warning.
          if (Social::IsInitialized()) Social::ActivateApp();
        },
        [this](bool isGameShown) { shown.push_back(isGameShown); });
  }

  int completions = 0;
  std::vector<bool> initialisedInCallback;  // IsInitialized() as each completion saw it
  std::vector<bool> shown;                  // every isGameShown the hide/show callback got
};

TEST_F(SocialTest, InitialisesAtOnceAndCallsBackOnce) {
  EXPECT_FALSE(Social::IsInitialized());
  StartLikeTheGame();

  EXPECT_TRUE(Social::IsInitialized());
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(initialisedInCallback, std::vector<bool>{true});
  EXPECT_EQ(Social::InitializeCount(), 1);
  EXPECT_EQ(Social::ActivationCount(), 1);
}

TEST_F(SocialTest, ALaterSceneOnlyReportsTheActivation) {
  StartLikeTheGame();
  StartLikeTheGame();
  StartLikeTheGame();

  EXPECT_EQ(Social::InitializeCount(), 1);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(Social::ActivationCount(), 3);
}

TEST_F(SocialTest, AppBackgroundEventsReachTheHideShowCallbackInverted) {
  Social::NotifyAppHidden(true);  // nothing kept yet: nothing to call
  StartLikeTheGame();
  EXPECT_TRUE(shown.empty());

  Social::NotifyAppHidden(true);
  Social::NotifyAppHidden(false);
  Social::NotifyAppHidden(true);
  Social::NotifyAppHidden(false);

  // The service is told "hidden" while the callback is told "shown", so true, false, true, false
  // arrives as false, true, false, true.
  EXPECT_EQ(shown, (std::vector<bool>{false, true, false, true}));
}

TEST_F(SocialTest, InitialisingAgainReplacesTheHideShowCallback) {
  StartLikeTheGame();
  std::vector<bool> replaced;
  int secondCompletions = 0;
  Social::Initialize([&] { ++secondCompletions; },
                     [&](bool isGameShown) { replaced.push_back(isGameShown); });
  Social::NotifyAppHidden(true);

  // Initialising a second time still calls its own completion, although the service was ready
  // already.
  EXPECT_EQ(secondCompletions, 1);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(replaced, std::vector<bool>{false});
}

TEST_F(SocialTest, ActivationBeforeInitialisationIsRefusedWithAWarning) {
  Social::ActivateApp();

  EXPECT_EQ(Social::ActivationCount(), 0);
  EXPECT_EQ(Log().Count(LogLevel::Warning), 1u);
}

TEST_F(SocialTest, AFailedInitialisationCallsBackUninitialisedAndKeepsNoCallback) {
  Social::SetFailInitialization(true);
  StartLikeTheGame();

  EXPECT_FALSE(Social::IsInitialized());
  EXPECT_EQ(completions, 1);
  // The completion did run, and saw the service uninitialised; that is how a caller learns of the
  // failure.
  EXPECT_EQ(initialisedInCallback, std::vector<bool>{false});
  EXPECT_EQ(Social::ActivationCount(), 0);
  Social::NotifyAppHidden(true);
  EXPECT_TRUE(shown.empty());

  // No retry is built in, but a later attempt can succeed.
  Social::SetFailInitialization(false);
  StartLikeTheGame();
  EXPECT_TRUE(Social::IsInitialized());
  EXPECT_EQ(initialisedInCallback, (std::vector<bool>{false, true}));
  // Counts attempts, not successes: the failed one and the one that worked.
  EXPECT_EQ(Social::InitializeCount(), 2);
}

TEST_F(SocialTest, ANewAppRunForgetsInitialisationCallbackCountsAndFailure) {
  const std::vector<std::pair<const char*, std::function<void()>>> resets = {
      {"new app run", [this] { StartRun(); }},
      {"ResetForNewRun", [] { Social::ResetForNewRun(); }},
  };
  for (const auto& [label, reset] : resets) {
    SCOPED_TRACE(label);
    StartLikeTheGame();
    // Without a successful start, the checks after the reset would pass without proving anything.
    ASSERT_TRUE(Social::IsInitialized());
    reset();

    EXPECT_FALSE(Social::IsInitialized());
    EXPECT_EQ(Social::InitializeCount(), 0);
    EXPECT_EQ(Social::ActivationCount(), 0);
    // Emptied so that whatever is found below can only have come from the call after the reset.
    shown.clear();
    Social::NotifyAppHidden(true);
    EXPECT_TRUE(shown.empty()) << "the previous run's callback was kept";

    // Set before the reset, so the start that follows succeeds only if the reset clears the switch
    // too.
    Social::SetFailInitialization(true);
    reset();
    StartLikeTheGame();
    EXPECT_TRUE(Social::IsInitialized()) << "the failure switch outlived the run";
    // Leaves the next pass an uninitialised service; otherwise its StartLikeTheGame() would only
    // activate. It also drops the callback that captures this fixture.
    reset();
  }
}

}  // namespace
}  // namespace sr
