/*
 * Drives the static analytics service against a sink that records in memory, and checks what
 * arrives, in which order and when. Events sent before Initialize() wait in a bounded queue and
 * are delivered by it; later ones go straight to the installed sink. Service state outlives each
 * call, so the tests depend on the order of SetSink, Initialize and DesignEvent, and on a new run
 * clearing all of it.
 */
#include "engine/services/Analytics.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/services/RecordingAnalyticsSink.h"
#include "support/EngineTest.h"

namespace sr {
namespace {

// A fresh app run with a recording sink installed and the service not yet initialised.
class AnalyticsTest : public test::EngineTest {
 protected:
  AnalyticsTest() { Analytics::SetSink(&sink); }
  // `sink` is destroyed right after this body, so the service has to let go of its pointer first.
  ~AnalyticsTest() override { Analytics::SetSink(nullptr); }

  RecordingAnalyticsSink sink;
};

TEST_F(AnalyticsTest, SinkReceivesEventsAndFieldsInTheOrderSent) {
  Analytics::Initialize();
  Analytics::DesignEvent("game_start", {{"count", 1}});
  Analytics::DesignEvent("soft_spent", {{"name", "Character 3"}, {"amount", 500}});
  Analytics::DesignEvent("main_menu");
  Analytics::DesignEvent("fail", {{"time_spent", 12}, {"level", 0}});

  const std::vector<AnalyticsEvent> expected = {
      {"game_start", {{"count", 1}}},
      {"soft_spent", {{"name", std::string("Character 3")}, {"amount", 500}}},
      {"main_menu", {}},
      {"fail", {{"time_spent", 12}, {"level", 0}}},
  };
  EXPECT_EQ(sink.Events(), expected);
  // Field() gives null for a name the event lacks, so this asserts before the next line
  // dereferences the result.
  ASSERT_NE(sink.Events()[1].Field("name"), nullptr);
  EXPECT_EQ(std::get<std::string>(*sink.Events()[1].Field("name")), "Character 3");
  EXPECT_EQ(sink.Events()[2].Field("name"), nullptr);
}

TEST_F(AnalyticsTest, EventsSentBeforeInitializeWaitAndArriveFirstInOrder) {
  Analytics::DesignEvent("early_a", {{"n", 1}});
  Analytics::DesignEvent("early_b");
  EXPECT_FALSE(Analytics::IsInitialized());
  EXPECT_TRUE(sink.Events().empty());
  EXPECT_EQ(Analytics::PendingCount(), 2u);

  Analytics::Initialize();
  Analytics::DesignEvent("late");

  EXPECT_TRUE(Analytics::IsInitialized());
  EXPECT_EQ(Analytics::PendingCount(), 0u);
  EXPECT_EQ(sink.Names(), (std::vector<std::string>{"early_a", "early_b", "late"}));
  EXPECT_EQ(sink.Events()[0], (AnalyticsEvent{"early_a", {{"n", 1}}}));
}

TEST_F(AnalyticsTest, OnlyTheFirstInitializeOfARunCounts) {
  Analytics::DesignEvent("queued");
  Analytics::Initialize();
  Analytics::DesignEvent("sent");
  Analytics::Initialize();
  Analytics::Initialize();

  EXPECT_TRUE(Analytics::IsInitialized());
  EXPECT_EQ(sink.Names(), (std::vector<std::string>{"queued", "sent"}));
}

TEST_F(AnalyticsTest, QueueBeforeInitializeIsBoundedWithOneWarning) {
  // Five more than fit: with a limit of 100, e0 to e99 would be kept and e100 to e104 dropped,
  // with a warning for e100 alone.
  const std::size_t sent = Analytics::kMaxPendingEvents + 5;
  for (std::size_t i = 0; i < sent; ++i)
    Analytics::DesignEvent("e" + std::to_string(i));
  EXPECT_EQ(Log().Count(LogLevel::Warning), 1u);
  // The quotes are part of the search, so that a longer number beginning with the same digits
  // cannot match.
  EXPECT_TRUE(Log().Contains("\"e" + std::to_string(Analytics::kMaxPendingEvents) + "\""));

  Analytics::Initialize();
  ASSERT_EQ(sink.Events().size(), Analytics::kMaxPendingEvents);
  EXPECT_EQ(sink.Events().front().name, "e0");
  EXPECT_EQ(sink.Events().back().name, "e" + std::to_string(Analytics::kMaxPendingEvents - 1));
}

TEST_F(AnalyticsTest, AfterInitializeEventsWithoutASinkAreDropped) {
  // Initialising with no sink must not keep the queue going: "nowhere" is lost for good, not held
  // for the sink installed afterwards.
  Analytics::SetSink(nullptr);
  Analytics::Initialize();
  Analytics::DesignEvent("nowhere");
  Analytics::SetSink(&sink);
  Analytics::DesignEvent("somewhere");

  EXPECT_EQ(sink.Names(), std::vector<std::string>{"somewhere"});
  EXPECT_EQ(Analytics::PendingCount(), 0u);
}

TEST_F(AnalyticsTest, ANewAppRunStartsUninitialisedWithoutSinkOrQueue) {
  const std::vector<std::pair<const char*, std::function<void()>>> resets = {
      {"new app run", [this] { StartRun(); }},
      {"ResetForNewRun", [] { Analytics::ResetForNewRun(); }},
  };
  for (const auto& [label, reset] : resets) {
    SCOPED_TRACE(label);
    // Left in the queue on purpose. If the reset kept it, Initialize() below would deliver it to
    // `previous`, which is expected to be empty at the end.
    Analytics::DesignEvent("queued_in_a_run_that_never_initialised");
    reset();
    EXPECT_EQ(Analytics::PendingCount(), 0u);

    RecordingAnalyticsSink previous;
    Analytics::SetSink(&previous);
    Analytics::Initialize();
    reset();
    EXPECT_FALSE(Analytics::IsInitialized());
    EXPECT_NE(Analytics::Sink(), &previous) << "a new run installs its own sink, or none";

    RecordingAnalyticsSink next;
    Analytics::SetSink(&next);
    Analytics::DesignEvent("next_run");
    EXPECT_TRUE(next.Events().empty()) << "the new run must be initialised again";
    Analytics::Initialize();
    EXPECT_EQ(next.Names(), std::vector<std::string>{"next_run"});
    EXPECT_TRUE(previous.Events().empty());
    // `next` goes out of scope here, so the service must not keep pointing at it into the second
    // pass.
    Analytics::SetSink(nullptr);
  }
}

}  // namespace
}  // namespace sr
