// Clips made on worker threads: the same clips as made in the asking call, and sources that
// play one before it is made hear it once it is, or not at all when stopped meanwhile.

#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/audio/SynthesisWorkers.h"
#include "engine/core/Time.h"
#include "support/EngineTest.h"

namespace sr::test {
namespace {

class ClipLibraryTest : public EngineTest {
 protected:
  ClipLibraryTest() {
    WriteAsset("sounds/tone.json", R"({"layers": [{"wave": "sine", "duration": 0.5}]})");
    WriteAsset("sounds/blip.json", R"({"layers": [{"wave": "noise", "duration": 0.1}]})");
    WriteAsset("sounds/broken.json", R"({"layers": [{"wave": "hum"}]})");
  }
  ~ClipLibraryTest() override {
    Open();
    ClipLibrary::Current().SynthesizeOn(nullptr);  // waits for what the workers still make
  }

  // One worker, held by a job of its own until Open(): every clip requested meanwhile waits.
  void HoldWorkers() {
    auto workers = std::make_shared<SynthesisWorkers>(1);
    std::shared_future<void> open = gate.get_future().share();
    workers->Submit([open] { open.wait(); });
    ClipLibrary::Current().SynthesizeOn(workers);
  }
  void Open() {
    if (!opened) gate.set_value();
    opened = true;
  }
  AudioSource& MakeSource() {
    AudioSource& source = Add<AudioSource>(Create("speaker"));
    source.clip = AudioClipRef{"tone"};
    return source;
  }

  NullAudioDevice& device = Audio();
  std::promise<void> gate;
  bool opened = false;
};

TEST_F(ClipLibraryTest, WorkersMakeTheSameClipsAsTheAskingCall) {
  ClipLibrary here(AssetsDir() / "sounds");
  ClipLibrary beside(AssetsDir() / "sounds");
  beside.SynthesizeOn(std::make_shared<SynthesisWorkers>(2));
  beside.Request("tone");
  beside.Request("blip");
  for (const char* name : {"tone", "blip"}) {
    const std::shared_ptr<const AudioClip> made = beside.Get(name);
    ASSERT_NE(made, nullptr) << name;
    EXPECT_EQ(made->name, name);
    EXPECT_EQ(made->samples, here.Get(name)->samples) << name;
    EXPECT_EQ(made->blockPeaks, here.Get(name)->blockPeaks) << name;
  }
}

TEST_F(ClipLibraryTest, ARecipeThatCannotLoadIsReportedAtTheRequestNotByAWorker) {
  HoldWorkers();
  ClipLibrary& library = ClipLibrary::Current();
  library.Request("broken");
  EXPECT_TRUE(Log().Contains("sounds/broken.json"));
  bool pending = true;
  EXPECT_EQ(library.GetIfReady("broken", pending), nullptr);
  EXPECT_FALSE(pending) << "nothing will come of it";
  library.Request("tone");
  EXPECT_EQ(library.GetIfReady("tone", pending), nullptr);
  EXPECT_TRUE(pending);
}

TEST_F(ClipLibraryTest, AClipPlayedBeforeItIsMadeStartsFromItsBeginningOnceItIs) {
  HoldWorkers();
  AudioSource& source = MakeSource();
  source.loop = true;
  source.Play();
  source.PlayOneShot(AudioClipRef{"blip"}, 0.5f);
  EXPECT_TRUE(device.Played().empty()) << "nothing plays before its clip exists";
  EXPECT_TRUE(source.IsPlaying()) << "the main voice is on its way";
  Step(3);
  EXPECT_TRUE(device.Played().empty());
  Open();
  ClipLibrary::Current().Get("tone");  // the worker has made both once this returns
  ClipLibrary::Current().Get("blip");
  const double readyAt = Time::time;
  Step(1);
  ASSERT_EQ(device.Played().size(), 2u);
  EXPECT_EQ(device.Played()[0].clip, "tone");
  EXPECT_TRUE(device.Played()[0].loop);
  EXPECT_EQ(device.Played()[1].clip, "blip");
  EXPECT_FLOAT_EQ(device.Played()[1].volume, 0.5f);
  EXPECT_GT(device.Played()[0].time, readyAt) << "at the first frame after it was made";
  Step(5);
  EXPECT_EQ(device.Played().size(), 2u) << "each started once";
  EXPECT_TRUE(source.IsPlaying());
}

TEST_F(ClipLibraryTest, StoppingOrDisablingBeforeTheClipIsMadeLeavesItSilent) {
  HoldWorkers();
  AudioSource& stopped = MakeSource();
  AudioSource& disabled = MakeSource();
  for (AudioSource* source : {&stopped, &disabled}) {
    source->Play();
    source->PlayOneShot(AudioClipRef{"blip"});
  }
  stopped.Stop();
  disabled.SetEnabled(false);
  EXPECT_FALSE(stopped.IsPlaying());
  Open();
  ClipLibrary::Current().Get("tone");
  ClipLibrary::Current().Get("blip");
  disabled.SetEnabled(true);  // enabling plays only what playOnEnable asks for: nothing here
  Step(3);
  EXPECT_TRUE(device.Played().empty());
}

}  // namespace
}  // namespace sr::test
