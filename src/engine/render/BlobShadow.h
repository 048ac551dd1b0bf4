#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/render/Material.h"

namespace sr {

template <class T>
class TypeBuilder;
class Renderer;

/// A soft dark patch on the ground under its object, smaller and fainter the higher the object
/// is, so that height and jumps read at a glance. Drawn flat at `groundHeight` below the
/// object's position, with every other shadow in one draw. Whatever hides the object's first
/// renderer (on it or its children) hides the shadow too, so a collected coin leaves none behind.
class BlobShadow final : public Behaviour {
 public:
  float size = 1.2f;          ///< units across while the object stands on the ground
  float opacity = 0.4f;       ///< 0..1 while on the ground
  float groundHeight = 0.0f;  ///< world height of the ground it falls on
  float fadeHeight = 4.0f;    ///< units above the ground at which it has faded out

  /// Fields "size", "opacity", "groundHeight", "fadeHeight".
  static void Describe(TypeBuilder<BlobShadow>& type);
  void OnStart() override;
  /// Where the shadow's quad lies (facing up) and how dark it is now; nothing to draw when the
  /// returned opacity is 0.
  float Place(Mat4& model) const;
  /// The material every shadow is drawn with: unlit, alpha-blended, tinted by the opacity.
  static const Material& DrawMaterial();

 private:
  Ref<Renderer> caster;  // the renderer whose visibility the shadow follows; none: always drawn
};

}  // namespace sr
