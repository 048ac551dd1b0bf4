/*
 * Gives each test a throwaway app run: a temporary folder, a captured log, a recording audio
 * device and a runtime ticked by hand. The constructor sets these up in dependency order and the
 * destructor takes them down in reverse. Restarting replaces only the runtime, so the folders,
 * log, audio device and recorded analytics carry over between runs. Input is queued on the runtime
 * and needs a later Step() or Simulate() to play out.
 */
#include "support/EngineTest.h"

#include <cmath>
#include <fstream>
#include <random>

#include "app/App.h"
#include "engine/services/Analytics.h"

namespace sr::test {
namespace fs = std::filesystem;

LogCapture::LogCapture() {
  // The sink holds a raw `this`, so the destructor has to uninstall it before `lines` goes away.
  Log::SetSink([this](LogLevel level, std::string_view text) {
    lines.push_back({level, std::string(text)});
  });
}

LogCapture::~LogCapture() {
  Log::SetSink({});
}

size_t LogCapture::Count(LogLevel atLeast) const {
  size_t count = 0;
  for (const Line& line : lines)
    count += line.level >= atLeast ? 1 : 0;
  return count;
}

bool LogCapture::Contains(const std::string& part) const {
  for (const Line& line : lines) {
    if (line.text.find(part) != std::string::npos) return true;
  }
  return false;
}

EngineTest::EngineTest() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::random_device device;
  // The random suffix keeps same-named tests in parallel processes out of each other's folders.
  root = fs::temp_directory_path() /
         ("spellrun-test-" + std::string(info != nullptr ? info->name() : "run") + "-" +
          std::to_string(device()));
  dataDir = root / "data";
  assetsDir = root / "assets";
  fs::create_directories(assetsDir / "scenes");
  fs::create_directories(assetsDir / "templates");
  log = std::make_unique<LogCapture>();
  RegisterTypes();
  audio = std::make_unique<NullAudioDevice>();
  AudioDevice::SetCurrent(audio.get());
  StartRun();
}

EngineTest::~EngineTest() {
  EndRun();
  // Clears the device only if it is still this fixture's, leaving one a test installed itself.
  if (AudioDevice::Current() == audio.get()) AudioDevice::SetCurrent(nullptr);
  log.reset();
  std::error_code ec;
  // The error_code overload keeps a failed delete from throwing out of the destructor.
  fs::remove_all(root, ec);
}

void EngineTest::StartRun(uint64_t runSeed) {
  // Assigning to `runtime` alone would build the new run while the old one still lived.
  EndRun();
  seed = runSeed;
  RuntimeOptions options;
  options.dataDir = dataDir;
  options.assetsDir = assetsDir;
  options.seed = seed;
  runtime = std::make_unique<Runtime>(options);
  Analytics::SetSink(&analyticsEvents);
}

void EngineTest::EndRun() {
  runtime.reset();
  Analytics::SetSink(nullptr);
}

void EngineTest::UseShippedAssets() {
  assetsDir = SPELLRUN_TEST_ASSETS_DIR;
  // Passes the current seed on, as the default argument would reset it to 1.
  StartRun(seed);
}

SceneObject& EngineTest::Create(const std::string& name, Transform* parent) {
  return GetScene().CreateObject(name, parent);
}

namespace {

SceneObject* FindBelow(SceneObject& object, const std::string& name) {
  if (object.Name() == name) return &object;
  for (Transform* child : object.GetTransform().Children())
    if (SceneObject* found = FindBelow(child->GetObject(), name)) return found;
  return nullptr;
}

}  // namespace

SceneObject* EngineTest::FindAnywhere(const std::string& name) {
  for (SceneObject* top : GetScene().Roots())
    if (SceneObject* found = FindBelow(*top, name)) return found;
  return nullptr;
}

void EngineTest::Step(int frames) {
  for (int i = 0; i < frames; ++i)
    runtime->Tick(kFrame);
}

void EngineTest::Simulate(double seconds) {
  // The small subtraction stops rounding error from adding a frame: 0.5 s gives 30 frames, 0.51 s
  // (30.6) gives 31.
  Step(static_cast<int>(std::ceil(seconds / kFrame - 1e-9)));
}

void EngineTest::PushTouchDown(Vec2 position, int fingerId) {
  GetInput().PushTouch(TouchPhase::Down, position, fingerId);
}

void EngineTest::PushTouchMove(Vec2 position, int fingerId) {
  GetInput().PushTouch(TouchPhase::Move, position, fingerId);
}

void EngineTest::PushTouchUp(Vec2 position, int fingerId) {
  GetInput().PushTouch(TouchPhase::Up, position, fingerId);
}

void EngineTest::PushKeyDown(KeyCode key) {
  GetInput().PushKey(key, true);
}

void EngineTest::PushKeyUp(KeyCode key) {
  GetInput().PushKey(key, false);
}

void EngineTest::WriteAsset(const std::string& relativePath, const std::string& text) {
  const fs::path file = assetsDir / relativePath;
  fs::create_directories(file.parent_path());
  // The temporary stream closes at the end of this statement, so the text is flushed before a
  // scene load reads it.
  std::ofstream(file, std::ios::binary) << text;
}

bool EngineTest::LoadSceneJson(const std::string& json, const std::string& name) {
  WriteAsset("scenes/" + name + ".json", json);
  return GetScene().LoadSceneNow(name);
}

}  // namespace sr::test
