/*
 * Turns an image's fields into quads: an optional soft shadow, then a sprite or, when none
 * resolves, a plain colour block. Drawing, sizing and texture listing all find the sprite set
 * through ActiveSpriteSet, so they agree on it. That lookup also fills the cached set from const
 * methods.
 */
#include "engine/ui/Image.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/data/TypeRegistry.h"
#include "engine/ui/Font.h"
#include "engine/ui/SpriteSet.h"

namespace sr {

void Image::Describe(TypeBuilder<Image>& type) {
  DescribeGraphic(type);
  type.Field("color", &Image::color)
      .Field("spriteSet", &Image::spriteSet)
      .Field("sprite", &Image::sprite)
      .Field("cornerRadius", &Image::cornerRadius)
      .Field("preserveAspect", &Image::preserveAspect)
      .Field("shadowColor", &Image::shadowColor)
      .Field("shadowOffset", &Image::shadowOffset)
      .Field("shadowSoftness", &Image::shadowSoftness);
}

void Image::SetSpriteSet(std::shared_ptr<const SpriteSet> set) {
  replacement = std::move(set);
}

std::shared_ptr<const SpriteSet> Image::ActiveSpriteSet() const {
  if (replacement != nullptr) return replacement;
  if (spriteSet.empty()) return nullptr;
  // The name check makes a changed spriteSet take effect on the next call; a null result is not
  // kept, so the next call asks again.
  if (loaded == nullptr || loaded->Name() != spriteSet) loaded = SpriteSets::Get(spriteSet);
  return loaded;
}

void Image::OnEnterScene() {
  // Called only to fill the cache before the first draw.
  ActiveSpriteSet();
}

const Sprite* Image::ActiveSprite() const {
  const std::string& name = overrideSprite.empty() ? sprite : overrideSprite;
  if (name.empty()) return nullptr;
  const auto set = ActiveSpriteSet();
  return set != nullptr ? set->Get(set->Find(name)) : nullptr;
}

UiRect Image::DrawRect() const {
  const RectTransform* rect = GetComponent<RectTransform>();
  if (rect == nullptr) return UiRect{};
  UiRect area = rect->Rect();
  const Sprite* picture = ActiveSprite();
  // Both heights are divisors below, so zero or negative ones keep the full rect.
  if (!preserveAspect || picture == nullptr || picture->size.y <= 0.0f || area.size.y <= 0.0f)
    return area;
  const float aspect = picture->size.x / picture->size.y;
  Vec2 size = area.size;
  // A square sprite in a 200×100 area has 2 > 1, so the width shrinks to 100, leaving 50 free on
  // each side.
  if (size.x / size.y > aspect)
    size.x = size.y * aspect;
  else
    size.y = size.x / aspect;
  return UiRect{area.Center() - size * 0.5f, size};
}

namespace {

// Plain quads come from the text atlas's solid block when there is one, so a panel and its
// labels are one batch.
std::shared_ptr<const UiTexture> SolidTexture(const std::shared_ptr<const Font>& font) {
  return font != nullptr ? font->Atlas() : UiTexture::White();
}

}  // namespace

void Image::ListTextures(std::vector<std::shared_ptr<const UiTexture>>& out) const {
  // Listed even when a sprite is drawn, because the shadow uses it.
  out.push_back(SolidTexture(FontLibrary::Get(false)));
  if (const auto set = ActiveSpriteSet()) out.push_back(set->Texture());
}

void Image::PopulateMesh(UiMeshBuilder& builder) const {
  const UiRect area = DrawRect();
  const Color shown{color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a};
  const std::shared_ptr<const Font> font = FontLibrary::Get(false);
  const std::shared_ptr<const UiTexture> solid = SolidTexture(font);
  // With a font, both corners are the same point, so the whole quad samples full coverage and
  // never reaches a glyph.
  const Vec2 solidMin = font != nullptr ? font->SolidUv() : Vec2(0.0f);
  const Vec2 solidMax = font != nullptr ? font->SolidUv() : Vec2(1.0f);
  if (shadowColor.a > 0.0f) {
    // The shadow grows by its soft edge so the fade-out fits inside its quad.
    const UiRect shadow{area.min + shadowOffset - Vec2(shadowSoftness),
                        area.size + Vec2(2.0f * shadowSoftness)};
    Color c = shadowColor;
    // Fading the image fades its shadow too.
    c.a *= shown.a;
    builder.AddQuad(shadow, solidMin, solidMax, c, solid, cornerRadius + shadowSoftness,
                    shadowSoftness);
  }
  if (const Sprite* picture = ActiveSprite()) {
    // The set cannot be null here: ActiveSprite returns a sprite only from a set it found.
    builder.AddQuad(area, picture->uvMin, picture->uvMax, shown, ActiveSpriteSet()->Texture(),
                    cornerRadius);
  } else {
    builder.AddQuad(area, solidMin, solidMax, shown, solid, cornerRadius);
  }
}

}  // namespace sr
