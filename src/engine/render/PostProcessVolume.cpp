/*
 * Loads colour-grading profiles from JSON, inline or by name from the asset folder, and decides
 * which one a volume applies. A profile selected on the volume takes precedence over the shared
 * one, and a blend set from code is mixed over whichever of them was chosen. Profiles are read
 * into a fresh object and handed over only if no error was added, so a volume never takes a
 * half-read one.
 */
#include "engine/render/PostProcessVolume.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <utility>

#include "engine/core/Scene.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/TypeRegistry.h"

namespace sr {

// Only the keys present are written; other fields keep what `out` already held. Reading goes on
// after an error and may leave `out` partly changed, so callers that need all or nothing pass a
// scratch profile.
void PostProcessProfile::Read(const Json& j, PostProcessProfile& out, ReadContext& ctx,
                              const std::string& path) {
  if (!j.is_object())
    return ctx.Error(path, "expected a profile object, found " + DescribeJsonType(j));
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string at = JsonPathJoin(path, it.key());
    if (it.key() == "exposure") {
      ReadFloat(*it, out.exposure, ctx, at);
    } else if (it.key() == "contrast") {
      ReadFloat(*it, out.contrast, ctx, at);
    } else if (it.key() == "saturation") {
      ReadFloat(*it, out.saturation, ctx, at);
    } else if (it.key() == "tint") {
      FieldCodec<Color>::Read(*it, out.tint, ctx, at);
    } else if (it.key() == "vignette") {
      ReadFloat(*it, out.vignette, ctx, at);
    } else {
      // Unknown keys are errors, so a misspelt field is reported instead of silently keeping its
      // default. This includes "name", which is set from the reference and not from the data.
      ctx.Error(at, "a profile has no field '" + it.key() +
                        "' (it has exposure, contrast, saturation, tint, vignette)");
    }
  }
}

void FieldCodec<PostProcessProfileRef>::Read(const Json& j, PostProcessProfileRef& out,
                                             ReadContext& ctx, const std::string& path) {
  if (j.is_null()) {
    out = nullptr;
    return;
  }
  auto profile = std::make_shared<PostProcessProfile>();
  const size_t before = ctx.ErrorCount();
  if (j.is_string()) {
    const std::string& name = j.get_ref<const std::string&>();
    if (!AssetDatabase::IsValidName(name))
      return ctx.Error(path, "'" + name + "' is not a valid profile name");
    // The context's own database goes first; the current one serves only when the context has
    // none.
    const AssetDatabase* assets = ctx.Assets() != nullptr       ? ctx.Assets()
                                  : AssetDatabase::HasCurrent() ? &AssetDatabase::Current()
                                                                : nullptr;
    std::ifstream in;
    if (assets != nullptr) in.open(assets->Root() / "profiles" / (name + ".json"));
    if (!in) return ctx.Error(path, "there is no profile '" + name + "'");
    std::ostringstream text;
    text << in.rdbuf();
    // With exceptions turned off, malformed text yields a discarded value, which the next line
    // turns into an error at the referring field.
    const Json file = Json::parse(text.str(), nullptr, false);
    if (file.is_discarded()) return ctx.Error(path, "profile '" + name + "' is not valid JSON");
    profile->name = name;
    PostProcessProfile::Read(file, *profile, ctx, path);
  } else {
    PostProcessProfile::Read(j, *profile, ctx, path);
  }
  if (ctx.ErrorCount() == before) out = std::move(profile);
}

// The blend's profile and weight are not registered, so they are set through SetBlend and not from
// data.
void PostProcessVolume::Describe(TypeBuilder<PostProcessVolume>& type) {
  type.Field("sharedProfile", &PostProcessVolume::sharedProfile)
      .Field("profile", &PostProcessVolume::profile)
      .Field("profiles", &PostProcessVolume::profiles);
}

// Without a blend this returns the chosen profile itself, or null if there is none. With one it
// returns `blended`, which the next blended call overwrites, so callers should not hold on to the
// pointer.
const PostProcessProfile* PostProcessVolume::ActiveProfile() const {
  const PostProcessProfile* chosen = profile != nullptr ? profile.get() : sharedProfile.get();
  if (blendProfile == nullptr || blendWeight <= 0.0f) return chosen;
  // With no profile chosen, the blend starts from default settings, so it can still fade in.
  static const PostProcessProfile kNone;
  const PostProcessProfile& from = chosen != nullptr ? *chosen : kNone;
  const PostProcessProfile& to = *blendProfile;
  const float w = blendWeight;
  // At weight 0.25, an exposure going from 1 to 2 comes out as 1.25.
  const auto mix = [w](float a, float b) { return a + (b - a) * w; };
  blended.name = from.name;
  blended.exposure = mix(from.exposure, to.exposure);
  blended.contrast = mix(from.contrast, to.contrast);
  blended.saturation = mix(from.saturation, to.saturation);
  blended.tint = {mix(from.tint.r, to.tint.r), mix(from.tint.g, to.tint.g),
                  mix(from.tint.b, to.tint.b), mix(from.tint.a, to.tint.a)};
  blended.vignette = mix(from.vignette, to.vignette);
  return &blended;
}

void PostProcessVolume::SetBlend(PostProcessProfileRef over, float weight) {
  blendProfile = std::move(over);
  // The finite test comes first because clamp would let NaN through. Infinity also gives 0, which
  // turns the blend off.
  blendWeight = std::isfinite(weight) ? std::clamp(weight, 0.0f, 1.0f) : 0.0f;
}

void PostProcessVolume::SelectProfile(int index) {
  // An empty list would make `last` -1, an invalid upper bound for clamp. Otherwise out-of-range
  // indices take the nearest end: of three profiles, 7 picks the third and -1 the first. A null
  // entry brings the shared profile back.
  if (profiles.empty()) return;
  const int last = static_cast<int>(profiles.size()) - 1;
  profile = profiles[static_cast<size_t>(std::clamp(index, 0, last))];
}

PostProcessVolume* PostProcessVolume::Find(const Scene& scene) {
  PostProcessVolume* found = scene.FindComponent<PostProcessVolume>();
  if (found != nullptr && found->IsActiveAndEnabled()) return found;
  return nullptr;
}

}  // namespace sr
