#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/data/FieldCodecFwd.h"
#include "engine/math/Math.h"

namespace sr {

class Scene;
template <class T>
class TypeBuilder;

/// How the final image is graded, applied in this order to every pixel.
struct PostProcessProfile {
  std::string name;         ///< asset name, or empty for an inline profile
  float exposure = 0.0f;    ///< stops: the colour is multiplied by 2^exposure
  float contrast = 1.0f;    ///< 1 leaves it; >1 spreads values away from mid grey
  float saturation = 1.0f;  ///< 0 grey, 1 unchanged, >1 more vivid
  Color tint;               ///< multiplies the colour; default white (none)
  float vignette = 0.0f;    ///< 0 none .. 1 corners go black

  /// Reads {"exposure", "contrast", "saturation", "tint", "vignette"}.
  static void Read(const Json& j, PostProcessProfile& out, ReadContext& ctx,
                   const std::string& path);
};

/// A profile as a field: written as the name of `<assets>/profiles/<name>.json` or inline.
using PostProcessProfileRef = std::shared_ptr<PostProcessProfile>;

template <>
struct FieldCodec<PostProcessProfileRef> : PlainCopy<PostProcessProfileRef> {
  static void Read(const Json& j, PostProcessProfileRef& out, ReadContext& ctx,
                   const std::string& path);
};

/// The volume that grades the final image with its active profile. `profile` is this volume's
/// own choice; when it is empty the shared profile applies. The renderer uses the first enabled
/// volume of the scene.
class PostProcessVolume final : public Behaviour {
 public:
  PostProcessProfileRef sharedProfile;          ///< the default look
  PostProcessProfileRef profile;                ///< this volume's choice; overrides sharedProfile
  std::vector<PostProcessProfileRef> profiles;  ///< the choices SelectProfile picks from

  /// Fields "sharedProfile", "profile", "profiles".
  static void Describe(TypeBuilder<PostProcessVolume>& type);

  /// The profile that grades the image, or nullptr for none: the chosen one, mixed with the
  /// blend profile while a blend is set.
  const PostProcessProfile* ActiveProfile() const;
  /// Mixes `over` into the chosen look by `weight` (0 none .. 1 all of `over`; clamped); every
  /// value moves linearly. Layers a passing look (slow motion, say) over the player's choice
  /// without replacing it. nullptr or a weight of 0 ends the blend.
  void SetBlend(PostProcessProfileRef over, float weight);
  /// Makes profiles[index] the volume's profile; an index past the end picks the last and a
  /// negative one the first. Does nothing without profiles.
  void SelectProfile(int index);

  /// The first enabled volume on an active object of `scene`, or nullptr.
  static PostProcessVolume* Find(const Scene& scene);

 private:
  PostProcessProfileRef blendProfile;  // mixed in by blendWeight; nullptr: no blend
  float blendWeight = 0.0f;
  mutable PostProcessProfile blended;  // the mix ActiveProfile hands out
};

}  // namespace sr
