#pragma once

#include <memory>
#include <string>

#include "engine/data/FieldCodecFwd.h"
#include "engine/math/Math.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiMesh.h"

namespace sr {

class SpriteSet;
struct Sprite;

/// A coloured rectangle filling its RectTransform: solid, or a sprite from a sprite set, with
/// optionally rounded corners and a soft drop shadow. Needs a RectTransform on its object.
class Image final : public Graphic, public IUiDrawable {
 public:
  Color color;                      ///< multiplies the sprite; default opaque white
  std::string spriteSet;            ///< sprite set asset of `sprite`; "" with no sprite
  std::string sprite;               ///< sprite name in that set; "": a solid rectangle
  float cornerRadius = 0.0f;        ///< canvas units; 0: square corners
  bool preserveAspect = false;      ///< fit the sprite's aspect inside the rect, centred
  Color shadowColor{0, 0, 0, 0};    ///< drawn under the image; alpha 0 (default): no shadow
  Vec2 shadowOffset{0.0f, -10.0f};  ///< canvas units from the image
  float shadowSoftness = 8.0f;      ///< width of the shadow's soft edge, canvas units

  Color tint;                  ///< set by code (a Button's states): multiplies color; not data
  std::string overrideSprite;  ///< set by code: drawn instead of `sprite` when not ""

  static void Describe(TypeBuilder<Image>& type);

  /// Draws sprites of `set` from now on instead of the `spriteSet` asset (nullptr: the asset).
  void SetSpriteSet(std::shared_ptr<const SpriteSet> set);
  /// The set sprites come from, or nullptr.
  std::shared_ptr<const SpriteSet> ActiveSpriteSet() const;
  /// The sprite drawn now (override or own), or nullptr for a solid rectangle.
  const Sprite* ActiveSprite() const;
  /// Where the picture is drawn within the rect (preserveAspect applied), local space.
  UiRect DrawRect() const;

  void PopulateMesh(UiMeshBuilder& builder) const override;
  void ListTextures(std::vector<std::shared_ptr<const UiTexture>>& out) const override;
  /// Loads the `spriteSet` asset, so a panel first shown in play (the results) paints nothing.
  void OnEnterScene() override;

 private:
  std::shared_ptr<const SpriteSet> replacement;
  mutable std::shared_ptr<const SpriteSet> loaded;  // the `spriteSet` asset, as last looked up
};

}  // namespace sr
