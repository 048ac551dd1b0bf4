#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Math.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTexture.h"

namespace sr {

class Camera;
class Canvas;
class Scene;
class Transform;

/// One corner of a UI quad, ready for the GPU.
struct UiVertex {
  Vec2 position{0.0f};   ///< screen pixels, origin bottom-left
  Vec2 uv{0.0f};         ///< texture coordinate, (0, 0) the texture's top-left
  Color color;           ///< multiplies the texture
  Vec2 local{0.0f};      ///< offset from the quad's centre, element units (for rounded corners)
  Vec2 halfSize{0.0f};   ///< half the quad's size, element units
  float radius = 0.0f;   ///< corner radius, element units; 0: square corners
  float feather = 0.0f;  ///< edge softness, element units; 0: one pixel of antialiasing
  float texture = 0.0f;  ///< which of its batch's textures it samples (a whole number)
};

/// Textures one UI batch can sample; quads change batch only past this many in a row.
inline constexpr size_t kUiBatchTextures = 8;

/// A run of triangles drawn in one call: each vertex picks one of the batch's textures, so
/// labels, panels and sprites of a canvas draw together.
struct UiBatch {
  std::array<std::shared_ptr<const UiTexture>, kUiBatchTextures> textures;
  size_t textureCount = 0;
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
  bool clipped = false;  ///< draw only inside `clip` (a mask above the quads)
  ScreenClip clip;       ///< screen pixels, when clipped

  /// The slot of `texture` in the batch, adding it if there is room; -1 when full.
  int SlotOf(const std::shared_ptr<const UiTexture>& texture);
};

/// Everything the UI draws in one frame, back to front.
struct UiDrawList {
  std::vector<UiVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<UiBatch> batches;
  std::vector<Canvas*> canvases;  ///< canvas layers (see IsCanvasLayer), in the order drawn

  void Clear();
};

/// Adds an element's quads to a draw list: rects in the element's local space go through its
/// transform (and its canvas's camera) to the screen. Consecutive quads share a batch while it
/// has room for their textures and they are cut by the same clip. A quad wholly outside its clip
/// is left out.
class UiMeshBuilder {
 public:
  /// `clip`: the masks' cut over the element (nullptr: none).
  UiMeshBuilder(UiDrawList& list, const Transform& element, const Camera* camera,
                const ScreenClip* clip = nullptr);

  /// A textured, tinted quad; `cornerRadius` rounds it (clamped to half its smaller side) and
  /// `feather` softens its edge (for shadows). Empty rects and invisible colours add nothing.
  void AddQuad(const UiRect& rect, Vec2 uvMin, Vec2 uvMax, Color color,
               const std::shared_ptr<const UiTexture>& texture, float cornerRadius = 0.0f,
               float feather = 0.0f);

 private:
  Vec2 ToScreen(Vec2 local) const;

  UiDrawList& list;
  const Transform& transform;
  const Camera* camera;
  const ScreenClip* clip;
};

/// A UI component that draws: images and labels implement it.
class IUiDrawable {
 public:
  virtual ~IUiDrawable() = default;
  /// Adds this element's quads, in its own local space.
  virtual void PopulateMesh(UiMeshBuilder& builder) const = 0;
  /// Appends every texture its quads may sample as it is set up now, shown or not.
  virtual void ListTextures(std::vector<std::shared_ptr<const UiTexture>>& out) const = 0;
};

/// The active, enabled canvas layers (root canvases and nested ones that override sorting) in the
/// order they draw: camera-space canvases below overlays, then by sortOrder, then hierarchy order
/// (the later one on top).
std::vector<Canvas*> CanvasesInDrawOrder(Scene& scene);
/// Fills `list` with every canvas's drawables, back to front: layers in draw order, and within
/// one layer parents before children and earlier siblings before later ones (a nested layer's
/// tree draws with that layer instead). Masks cut what lies below them.
void BuildUiDrawList(Scene& scene, UiDrawList& list);
/// Appends the textures every drawable in `scene` may sample, active or not (repeats
/// included): what a renderer can upload before any of them is first shown.
void ListUiTextures(const Scene& scene, std::vector<std::shared_ptr<const UiTexture>>& out);

}  // namespace sr
