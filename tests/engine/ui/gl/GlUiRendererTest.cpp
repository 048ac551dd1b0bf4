// The UI drawn by the real GL backend into an offscreen pbuffer, checked at the pixels a person
// would look at.

#include "engine/render/gl/GlUiRenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Screen.h"
#include "engine/platform/OffscreenContext.h"
#include "engine/ui/Button.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/SpriteSet.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTestSupport.h"

namespace sr::test {
namespace {

// A fifth of the reference resolution: canvas units are 0.2 pixels.
constexpr int kWidth = 216;
constexpr int kHeight = 384;

class GlUiRendererTest : public CanvasTest {
 protected:
  GlUiRendererTest() : context(kWidth, kHeight) {
    Screen::width = kWidth;
    Screen::height = kHeight;
  }
  void SetUp() override {
    if (!context.Ok()) GTEST_SKIP() << "no offscreen GL: " << context.Error();
    ASSERT_TRUE(ui.Initialise());
  }
  // Clears to the dark background, draws the UI and reads the pixels (rows bottom first).
  void Draw() {
    GetRuntime().GetUi().UpdateLayouts();
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.1f, 0.1f, 0.12f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ui.Render(GetScene(), kWidth, kHeight);
    pixels.assign(static_cast<size_t>(kWidth) * kHeight * 4, 0);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }
  const uint8_t* At(int x, int y) const {
    return &pixels[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4];
  }
  bool IsBackground(int x, int y) const {
    const uint8_t* p = At(x, y);
    return p[0] < 40 && p[1] < 40 && p[2] < 45;
  }
  // Shows the whole of `texture` in `rect`, as the one sprite of a set of its own.
  void ShowWhole(RectTransform& rect, const char* setName,
                 const std::shared_ptr<const UiTexture>& texture) {
    Image& image = Add<Image>(rect.GetObject());
    Sprite whole;
    whole.name = "whole";
    image.SetSpriteSet(std::make_shared<SpriteSet>(setName, texture, std::vector<Sprite>{whole}));
    image.sprite = "whole";
  }
  // A rect's pixel bounds (screen space, y up) from its world corners on the overlay.
  static void Bounds(const RectTransform& rect, int& x0, int& y0, int& x1, int& y1) {
    const auto corners = rect.GetWorldCorners();
    x0 = static_cast<int>(corners[0].x);
    y0 = static_cast<int>(corners[0].y);
    x1 = static_cast<int>(corners[2].x);
    y1 = static_cast<int>(corners[2].y);
  }

  OffscreenContext context;
  GlUiRenderer ui;
  std::vector<uint8_t> pixels;
};

TEST_F(GlUiRendererTest, BlueButtonWithAWhiteLabelOverTheBackground) {
  canvas.renderMode = RenderMode::Overlay;
  RectTransform& buttonRect =
      Element(Layout{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {600, 300}, {0, 0}});
  Image& image = Add<Image>(buttonRect.GetObject());
  image.color = Color{0.15f, 0.35f, 0.95f, 1.0f};
  image.cornerRadius = 40.0f;
  Add<Button>(buttonRect.GetObject());
  RectTransform& labelRect = Element(Layout{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}},
                                     &buttonRect.GetTransform(), "label");
  Text& label = Add<Text>(labelRect.GetObject());
  label.text = "OK";
  label.fontSize = 200.0f;
  label.bold = true;
  Draw();

  int x0, y0, x1, y1;
  Bounds(buttonRect, x0, y0, x1, y1);
  ASSERT_EQ(x1 - x0, 120);
  ASSERT_EQ(y1 - y0, 60);
  // Blue-ish inside the button, away from the label in the middle and the rounded corners.
  for (const auto& [x, y] : {std::pair{x0 + 6, (y0 + y1) / 2},
                             {x1 - 6, (y0 + y1) / 2},
                             {(x0 + x1) / 2, y0 + 3},
                             {(x0 + x1) / 2, y1 - 3}}) {
    const uint8_t* p = At(x, y);
    EXPECT_GT(p[2], 200) << x << "," << y;
    EXPECT_LT(p[0], 80) << x << "," << y;
  }
  // The corner itself is cut round: background shows there.
  EXPECT_TRUE(IsBackground(x0, y0));
  // Some of the label's pixels are white.
  int white = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t* p = At(x, y);
      if (p[0] > 220 && p[1] > 220 && p[2] > 220) ++white;
    }
  EXPECT_GT(white, 40);
  // Outside the button: background only.
  for (const auto& [x, y] : {std::pair{x0 - 4, (y0 + y1) / 2},
                             {x1 + 4, (y0 + y1) / 2},
                             {(x0 + x1) / 2, y0 - 4},
                             {(x0 + x1) / 2, y1 + 4},
                             {2, 2}})
    EXPECT_TRUE(IsBackground(x, y)) << x << "," << y;
}

TEST_F(GlUiRendererTest, AHiddenPanelsTexturesAreUploadedAheadOneAFrameAndDrawWhenShown) {
  canvas.renderMode = RenderMode::Overlay;
  RectTransform& panel = Element(Layout{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  // Each half shows the one sprite of a set of its own: white on the left, grey on the right.
  std::vector<std::shared_ptr<const UiTexture>> expected;
  for (const uint8_t shade : {uint8_t{255}, uint8_t{128}}) {
    std::vector<uint8_t> opaque(8 * 8 * 4, shade);
    for (size_t alpha = 3; alpha < opaque.size(); alpha += 4)
      opaque[alpha] = 255;
    auto texture = std::make_shared<UiTexture>(8, 8, 4, std::move(opaque));
    const float left = shade == 255 ? 0.0f : 0.5f;
    RectTransform& half = Element(Layout{{left, 0}, {left + 0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}},
                                  &panel.GetTransform(), shade == 255 ? "white" : "grey");
    ShowWhole(half, "half", texture);
    expected.push_back(texture);
  }
  if (const auto font = FontLibrary::Get(false)) expected.push_back(font->Atlas());
  panel.GetObject().SetActive(false);
  Draw();
  for (const auto& texture : expected)
    EXPECT_FALSE(ui.HasUploaded(*texture)) << "nothing shown, nothing noted: nothing uploaded";

  ui.Prepare(GetScene());
  for (size_t frame = 1; frame <= expected.size(); ++frame) {
    Draw();
    size_t uploaded = 0;
    for (const auto& texture : expected)
      uploaded += ui.HasUploaded(*texture) ? 1 : 0;
    EXPECT_EQ(uploaded, frame);
  }
  panel.GetObject().SetActive(true);
  Draw();
  const uint8_t* white = At(kWidth / 4, kHeight / 2);
  const uint8_t* grey = At(kWidth * 3 / 4, kHeight / 2);
  EXPECT_GT(white[0], 240);
  EXPECT_NEAR(grey[0], 128, 8);
}

// A texture drawn smaller than it is samples its mipmap levels: the ones a painter made ahead
// are used as they are, the others are made for the upload and not kept beside the pixels.
TEST_F(GlUiRendererTest, ATextureDrawnSmallSamplesItsLevelsWhetherMadeAheadOrAtUpload) {
  canvas.renderMode = RenderMode::Overlay;
  std::vector<std::shared_ptr<const UiTexture>> textures;
  for (const float left : {0.0f, 0.5f}) {
    // A checkerboard of single black and white texels: grey once averaged down.
    constexpr int kSide = 256;
    std::vector<uint8_t> checker(kSide * kSide * 4, 255);
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        if ((x + y) % 2 == 0) continue;
        uint8_t* texel = &checker[(static_cast<size_t>(y) * kSide + static_cast<size_t>(x)) * 4];
        texel[0] = texel[1] = texel[2] = 0;
      }
    }
    auto texture = std::make_shared<UiTexture>(kSide, kSide, 4, std::move(checker));
    if (left == 0.0f) texture->MipLevels();  // as a painter working ahead of a window does
    RectTransform& half =
        Element(Layout{{left, 0.25f}, {left + 0.5f, 0.75f}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    ShowWhole(half, "checker", texture);
    textures.push_back(texture);
  }
  Draw();
  for (const int x : {kWidth / 4, kWidth * 3 / 4}) {
    const uint8_t* grey = At(x, kHeight / 2);
    EXPECT_NEAR(grey[0], 128, 24) << "at x " << x;
  }
  EXPECT_TRUE(textures[0]->HasMipLevels());
  EXPECT_FALSE(textures[1]->HasMipLevels()) << "levels made for the upload are not kept";
}

TEST_F(GlUiRendererTest, HigherSortOrderDrawsOnTop) {
  canvas.sortOrder = 1;
  Add<Image>(Element(Layout{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}).GetObject()).color =
      Color{1, 0, 0, 1};
  SceneObject& lowObject = Create("low canvas");
  Canvas& low = Add<Canvas>(lowObject);
  Add<RectTransform>(lowObject);
  low.sortOrder = 0;
  Image& under = Add<Image>(Create("under", &lowObject.GetTransform()));
  Add<RectTransform>(under.GetObject());
  under.color = Color{0, 1, 0, 1};
  Draw();
  const uint8_t* p = At(kWidth / 2, kHeight / 2);
  EXPECT_GT(p[0], 200);
  EXPECT_LT(p[1], 50);
}

TEST_F(GlUiRendererTest, AMaskCutsWhatItsChildrenDrawToItsRect) {
  // A 540×540 viewport (108 pixels here) over a red list three times taller, scrolled so that
  // the list runs past both of the viewport's edges.
  RectTransform& viewport =
      Element(Layout{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {540, 540}, {0, 0}});
  Add<RectMask2D>(viewport.GetObject());
  RectTransform& list = Element(Layout{{0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 1620}, {0, 100}},
                                &viewport.GetTransform(), "list");
  Add<Image>(list.GetObject()).color = Color{1, 0, 0, 1};
  Draw();
  int x0, y0, x1, y1;
  Bounds(viewport, x0, y0, x1, y1);
  ASSERT_EQ(x1 - x0, 108);
  const auto red = [&](int x, int y) {
    const uint8_t* p = At(x, y);
    return p[0] > 200 && p[1] < 40;
  };
  for (const auto& [x, y] : {std::pair{x0, y0}, {x1 - 1, y1 - 1}, {(x0 + x1) / 2, (y0 + y1) / 2}})
    EXPECT_TRUE(red(x, y)) << x << "," << y;
  // The list reaches far above and below, but nothing of it shows outside the viewport.
  for (const auto& [x, y] : {std::pair{(x0 + x1) / 2, y0 - 1},
                             {(x0 + x1) / 2, y1},
                             {(x0 + x1) / 2, y1 + 40},
                             {x0 - 1, (y0 + y1) / 2},
                             {x1, (y0 + y1) / 2}})
    EXPECT_TRUE(IsBackground(x, y)) << x << "," << y;
  // Without the mask the list shows there.
  viewport.GetObject().GetComponent<RectMask2D>()->SetEnabled(false);
  Draw();
  EXPECT_TRUE(red((x0 + x1) / 2, y1 + 40));
}

}  // namespace
}  // namespace sr::test
