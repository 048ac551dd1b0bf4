#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/NullAudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/data/DataError.h"
#include "engine/input/Input.h"
#include "engine/platform/Runtime.h"
#include "engine/services/RecordingAnalyticsSink.h"

namespace sr::test {

/// Captures log lines for the life of the object.
class LogCapture {
 public:
  struct Line {
    LogLevel level;
    std::string text;
  };
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<Line>& Lines() const { return lines; }
  /// Lines at `level` or above.
  size_t Count(LogLevel atLeast) const;
  /// True if some line contains `part`.
  bool Contains(const std::string& part) const;
  void Clear() { lines.clear(); }

 private:
  std::vector<Line> lines;
};

/// The headless fixture: every test is a fresh app run with its own data directory and its own
/// assets folder (tests write the data files they need), driven by fixed 1/60 s frames.
class EngineTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60.0;

  EngineTest();
  ~EngineTest() override;

  /// Ends the current app run (if any) and starts another on the same data directory.
  void StartRun(uint64_t seed = 1);
  /// Ends the current app run: the scene is cleared and the stored settings uninstalled.
  void EndRun();
  /// Runs on the shipped assets instead of the test's own folder (restarts the run).
  void UseShippedAssets();

  Runtime& GetRuntime() { return *runtime; }
  /// The recording audio device every run plays into.
  NullAudioDevice& Audio() { return *audio; }
  /// The design events every run sends, kept across StartRun() so runs read as one sequence.
  RecordingAnalyticsSink& AnalyticsEvents() { return analyticsEvents; }
  Scene& GetScene() { return runtime->GetScene(); }
  const std::filesystem::path& DataDir() const { return dataDir; }
  const std::filesystem::path& AssetsDir() const { return assetsDir; }

  /// A new active object at the root or under `parent`.
  SceneObject& Create(const std::string& name, Transform* parent = nullptr);
  /// The first object called `name` in the scene, depth first, inactive ones included (the
  /// scene's own Find sees active objects only); nullptr when there is none.
  SceneObject* FindAnywhere(const std::string& name);
  /// Adds a component and returns it.
  template <class T>
  T& Add(SceneObject& object) {
    return *object.AddComponent<T>();
  }

  /// Runs `frames` frames of 1/60 s real time.
  void Step(int frames = 1);
  /// Runs whole frames until at least `seconds` of real time have passed.
  void Simulate(double seconds);

  /// The run's input system, for pushing any event or installing a recorder or feed.
  InputSystem& GetInput() { return runtime->GetInput(); }
  /// Queues a touch of `fingerId` (0 = the mouse) for the next frame; positions are screen
  /// pixels, origin bottom-left, y up.
  void PushTouchDown(Vec2 position, int fingerId = 0);
  void PushTouchMove(Vec2 position, int fingerId = 0);
  void PushTouchUp(Vec2 position, int fingerId = 0);
  /// Queues a key press or release for the next frame.
  void PushKeyDown(KeyCode key);
  void PushKeyUp(KeyCode key);

  /// Writes a data file under the test's assets folder, e.g. "templates/Orb.json".
  void WriteAsset(const std::string& relativePath, const std::string& text);
  /// Writes `json` as scene `name` and loads it now; faults land in `Log()`.
  bool LoadSceneJson(const std::string& json, const std::string& name = "Inline");

  LogCapture& Log() { return *log; }

 private:
  std::filesystem::path root;
  std::filesystem::path dataDir;
  std::filesystem::path assetsDir;
  std::unique_ptr<LogCapture> log;
  RecordingAnalyticsSink analyticsEvents;
  std::unique_ptr<NullAudioDevice> audio;  // outlives every run: sources stop on it at the end
  std::unique_ptr<Runtime> runtime;
  uint64_t seed = 1;
};

}  // namespace sr::test
