#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/data/DataError.h"
#include "engine/data/FieldCodecFwd.h"
#include "engine/math/Math.h"

namespace sr {

/// How a material responds to light.
enum class Shading {
  Lit,       ///< diffuse from the directional light plus ambient, plus emission; fogged
  Unlit,     ///< colour and emission as they are; fogged
  Particle,  ///< unlit soft round billboard, alpha blended, no depth writes
};

/// How a transparent surface mixes with what is behind it.
enum class Blend {
  Alpha,     ///< covers by its alpha
  Additive,  ///< adds its colour (times alpha): glows, sparks and flashes
};

/// What a surface looks like. Shared by every renderer that names it: changing a field changes
/// them all, and renderers with the same material are drawn together.
class Material {
 public:
  std::string name;                        ///< asset name, or empty for one made in code
  Color color;                             ///< base colour, default white; alpha < 1 blends
  Color emission{0.0f, 0.0f, 0.0f, 1.0f};  ///< light of its own, added after lighting
  std::string texture;                     ///< image under assets/textures/<name>.png, or ""
  Shading shading = Shading::Lit;
  Blend blend = Blend::Alpha;  ///< for transparent ones; additive always blends

  /// True when drawn after the opaque pass, with blending.
  bool IsTransparent() const {
    return shading == Shading::Particle || blend == Blend::Additive || color.a < 1.0f;
  }
  /// True when `other` draws in the same pass and state (shading, blending, transparency,
  /// texture), so the two can share a draw that brings colour and emission per instance.
  bool DrawsLike(const Material& other) const {
    return shading == other.shading && blend == other.blend &&
           IsTransparent() == other.IsTransparent() && texture == other.texture;
  }

  /// A material made in code.
  static std::shared_ptr<Material> Make(Color color, Shading shading = Shading::Lit,
                                        Color emission = {0.0f, 0.0f, 0.0f, 1.0f});
  /// Reads a material from its JSON object ({"color", "emission", "texture", "shading",
  /// "blend"}).
  static void Read(const Json& j, Material& out, ReadContext& ctx, const std::string& path);
};

/// A material as a field; shared and mutable, like the asset it names.
using MaterialRef = std::shared_ptr<Material>;

/// Materials by name, read from `<assets>/materials/<name>.json` on first use and kept for the
/// app run. A file that cannot be read is reported once and then counts as missing.
class MaterialLibrary {
 public:
  explicit MaterialLibrary(std::filesystem::path folder);

  /// The material named `name`; nullptr (reported once) if it cannot be loaded.
  MaterialRef Get(std::string_view name);
  /// True if a material file of that name exists.
  bool Has(std::string_view name) const;
  const std::filesystem::path& Folder() const { return folder; }

  /// Reads every material file under `folder` and returns every fault found.
  static std::vector<DataError> CheckAll(const std::filesystem::path& folder);
  /// Loads one file; faults go to `errors`.
  static MaterialRef Load(const std::filesystem::path& file, std::string name,
                          std::vector<DataError>& errors);

  /// The library over the running app's `<assets>/materials`; made anew in each app run.
  static MaterialLibrary& Current();

 private:
  std::filesystem::path folder;
  std::unordered_map<std::string, MaterialRef> materials;  // null: failed
};

/// A material field is written as a material's asset name, or inline as a material object;
/// null clears it.
template <>
struct FieldCodec<MaterialRef> : PlainCopy<MaterialRef> {
  static void Read(const Json& j, MaterialRef& out, ReadContext& ctx, const std::string& path);
};

}  // namespace sr
