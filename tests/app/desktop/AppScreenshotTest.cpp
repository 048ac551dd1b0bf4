// The program's screenshot path end to end: a window under SDL's offscreen driver (Mesa's
// llvmpipe, no display) and a headless run through an offscreen EGL context, both started
// through RunApp as the command line would, on a tiny installed scene.

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/App.h"
#include "engine/core/Log.h"

namespace sr {
namespace {
namespace fs = std::filesystem;

// The tests pass this same size to the program as the text "48x64", so a change here needs the
// same change in those arguments. The probed centre and corner pixels are worked out from these
// two.
constexpr int kWidth = 48;
constexpr int kHeight = 64;

// A decoded picture with four bytes per pixel and no padding between rows. An empty `rgba` marks a
// file that could not be decoded.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;

  bool Loaded() const { return !rgba.empty(); }
  // Pixel (x, y) starts at byte (y * width + x) * 4: in a 48-wide image, (24, 32) starts at (32 *
  // 48 + 24) * 4 = 6240. Nothing checks the range, so a test must make sure the image is loaded
  // before it probes.
  const uint8_t* At(int x, int y) const {
    return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                 4];
  }
  // Limits rather than an exact 255, 0, 0, because the light shades the box. Alpha plays no part.
  bool IsRed(int x, int y) const {
    const uint8_t* p = At(x, y);
    return p[0] > 150 && p[1] < 60 && p[2] < 60;
  }
};

Image Decode(const fs::path& file) {
  Image image;
  int channels = 0;
  // The last argument makes stb deliver four channels whatever the file holds, which `At` relies
  // on; the file's own count goes to `channels`.
  stbi_uc* pixels = stbi_load(file.string().c_str(), &image.width, &image.height, &channels, 4);
  if (pixels == nullptr) return image;
  // The pixels are copied out before stb's buffer is freed, so the image owns its data.
  image.rgba.assign(pixels, pixels + static_cast<size_t>(image.width * image.height) * 4);
  stbi_image_free(pixels);
  return image;
}

// Gives each test an installation of its own in a temporary folder: assets under bin/assets and
// user data under data. `Run` starts the program against it and can be called several times in one
// test.
class AppScreenshotTest : public ::testing::Test {
 protected:
  AppScreenshotTest() {
    std::random_device device;
    // The random suffix keeps test processes that run at the same time out of each other's
    // folders.
    root = fs::temp_directory_path() / ("spellrun-shot-test-" + std::to_string(device()));
    // A red box straight ahead of the camera, lit face on, on the sky.
    Install("materials/TestRed.json", R"({"color": [1, 0, 0]})");
    // The camera stands at z = -5 and the box is given no position, so the box covers the middle
    // of the picture and leaves the corners to the sky.
    Install("scenes/RedBox.json", R"({"objects": [
      {"name": "Eye", "tag": "MainCamera", "position": [0, 0, -5],
       "components": [{"type": "Camera"}]},
      {"name": "Sun", "components": [{"type": "Light"}]},
      {"name": "Box", "components": [
        {"type": "MeshRenderer", "fields": {"mesh": "box", "materials": ["TestRed"]}}]}]})");
    // Set before any `Run`, since SDL reads the variable when its video starts; the 1 replaces a
    // value that is already there.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
  }
  ~AppScreenshotTest() override {
    // The variable and the log level belong to the whole process, and `Run` passes --log-level
    // error, so both would otherwise carry over into later tests.
    unsetenv("SDL_VIDEODRIVER");
    Log::SetLevel(LogLevel::Info);
    // With an error code a failed removal is not thrown as a filesystem error, which would end the
    // process if it left this destructor.
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  void Install(const std::string& relative, const std::string& text) {
    const fs::path file = root / "bin" / "assets" / relative;
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // program reads it.
    std::ofstream(file, std::ios::binary) << text;
  }

  // The list holds bare pointers, so strings behind `c_str()` must outlive the call; that is why
  // the tests keep their paths in named variables.
  int Run(std::vector<const char*> args) {
    const std::string data = (root / "data").string();
    args.insert(args.end(), {"--scene", "RedBox", "--mute", "--data-dir", data.c_str(),
                             "--log-level", "error"});
    // Cleared on each call, so `out` and `err` hold the latest run's text alone.
    out.str("");
    err.str("");
    // The fixture creates no file at this program path; the path places the run beside the
    // bin/assets folder.
    return RunApp(static_cast<int>(args.size()), args.data(), root / "bin" / "spellrun", out, err);
  }

  fs::path root;
  std::ostringstream out, err;
};

TEST_F(AppScreenshotTest, AWindowWritesTheRequestedFrameAndEnds) {
  const std::string file = (root / "window.png").string();
  ASSERT_EQ(Run({"--window", "48x64", "--screenshot", file.c_str(), "--at-frame", "3"}), 0)
      << err.str();
  const Image image = Decode(file);
  ASSERT_TRUE(image.Loaded()) << file;
  EXPECT_EQ(image.width, kWidth);
  EXPECT_EQ(image.height, kHeight);
  // The centre is (24, 32), on the box. The two opposite corners probed next must show sky, so a
  // frame filled with red fails too.
  EXPECT_TRUE(image.IsRed(kWidth / 2, kHeight / 2));
  EXPECT_FALSE(image.IsRed(1, 1));
  EXPECT_FALSE(image.IsRed(kWidth - 2, kHeight - 2));
}

TEST_F(AppScreenshotTest, AHeadlessRunDrawsTheSamePictureOffscreen) {
  const std::string headless = (root / "headless.png").string();
  ASSERT_EQ(
      Run({"--headless", "--window", "48x64", "--screenshot", headless.c_str(), "--at-frame", "3"}),
      0)
      << err.str();
  // The screenshot's frame ends the run.
  EXPECT_EQ(out.str().rfind("spellrun: frames=3 ", 0), 0u) << out.str();
  const Image image = Decode(headless);
  ASSERT_TRUE(image.Loaded()) << headless;
  EXPECT_EQ(image.width, kWidth);
  EXPECT_TRUE(image.IsRed(kWidth / 2, kHeight / 2));
  EXPECT_FALSE(image.IsRed(1, 1));

  const std::string window = (root / "window.png").string();
  ASSERT_EQ(Run({"--window", "48x64", "--screenshot", window.c_str(), "--at-frame", "3"}), 0)
      << err.str();
  // Compares decoded pixels, so the two PNG files need not match byte for byte, but every channel
  // of every pixel must.
  EXPECT_EQ(Decode(window).rgba, image.rgba);
}

TEST_F(AppScreenshotTest, HeadlessScreenshotsDefaultToThePhoneView) {
  const std::string file = (root / "phone.png").string();
  ASSERT_EQ(Run({"--headless", "--screenshot", file.c_str(), "--at-frame", "1"}), 0) << err.str();
  const Image image = Decode(file);
  // No --window is given here, so the size comes from the headless default. A file that was never
  // written leaves both numbers at 0 and fails as well.
  EXPECT_EQ(image.width, 1080);
  EXPECT_EQ(image.height, 1920);
}

TEST_F(AppScreenshotTest, AScreenshotThatCannotBeWrittenFailsTheRun) {
  // The parent folder does not exist, so the file cannot be opened for writing.
  const std::string file = (root / "no-such-folder" / "x.png").string();
  EXPECT_EQ(Run({"--window", "48x64", "--screenshot", file.c_str(), "--at-frame", "2"}), 1);
  EXPECT_NE(err.str().find("screenshot"), std::string::npos) << err.str();
  EXPECT_EQ(
      Run({"--headless", "--window", "48x64", "--screenshot", file.c_str(), "--at-frame", "2"}), 1);
  // The second `Run` replaced the text in `err`, so this checks the headless message, which must
  // name the full path.
  EXPECT_NE(err.str().find("cannot write the screenshot " + file), std::string::npos) << err.str();
}

TEST_F(AppScreenshotTest, AScreenshotOntoAFullDiskFailsTheRunInsteadOfLeavingATruncatedFile) {
  // /dev/full accepts the open and fails every write with ENOSPC, as a full disk does.
  EXPECT_EQ(Run({"--window", "48x64", "--screenshot", "/dev/full", "--at-frame", "2"}), 1);
  EXPECT_NE(err.str().find("screenshot"), std::string::npos) << err.str();
  EXPECT_EQ(
      Run({"--headless", "--window", "48x64", "--screenshot", "/dev/full", "--at-frame", "2"}), 1);
  EXPECT_NE(err.str().find("cannot write the screenshot /dev/full"), std::string::npos)
      << err.str();
}

TEST_F(AppScreenshotTest, AReplayInAWindowRunsItsFramesAtItsStep) {
  const std::string recorded = (root / "headless.replay").string();
  ASSERT_EQ(Run({"--headless", "--frames", "20", "--seed", "9", "--record", recorded.c_str()}), 0)
      << err.str();
  // Playing it in a window while recording again must give back the same file: the same seed,
  // step and scene, and exactly the replay's frames.
  const std::string replayed = (root / "window.replay").string();
  // No --frames is passed: the replay's own length has to end the windowed run.
  ASSERT_EQ(Run({"--window", "48x64", "--replay", recorded.c_str(), "--record", replayed.c_str()}),
            0)
      << err.str();
  // A file that cannot be opened gives an empty string, hence the check below that the recording
  // is not empty: two missing files would compare equal.
  auto text = [](const std::string& file) {
    std::ostringstream buffer;
    buffer << std::ifstream(file, std::ios::binary).rdbuf();
    return buffer.str();
  };
  EXPECT_FALSE(text(recorded).empty());
  EXPECT_EQ(text(replayed), text(recorded));
}

TEST_F(AppScreenshotTest, AReplayPlaysInAViewOfItsOwnShapeInsideTheWindow) {
  const std::string recorded = (root / "portrait.replay").string();  // a 1080x1920 view
  ASSERT_EQ(Run({"--headless", "--frames", "2", "--record", recorded.c_str()}), 0) << err.str();
  struct Case {
    std::vector<const char*> view;
    int width, height;
  };
  // The replay's 1080:1920 shape has to fit the height of a 64x48 window: 48 * 1080 / 1920 = 27
  // wide. The 540x960 case has the same ratio.
  const Case cases[] = {{{"--window", "64x48"}, 27, 48},
                        {{"--headless", "--window", "64x48"}, 27, 48},
                        {{"--fullscreen"}, 540, 960}};  // the default window: a desktop's shape
                                                        // is not the replay's
  const std::string shot = (root / "replay.png").string();
  for (const Case& c : cases) {
    // Labels a failure with the last view argument, so the first two cases both show "64x48".
    SCOPED_TRACE(c.view.back());
    std::vector<const char*> args = {"--replay",   recorded.c_str(), "--screenshot",
                                     shot.c_str(), "--at-frame",     "2"};
    args.insert(args.end(), c.view.begin(), c.view.end());
    ASSERT_EQ(Run(args), 0) << err.str();
    const Image image = Decode(shot);
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
  }
}

}  // namespace
}  // namespace sr
