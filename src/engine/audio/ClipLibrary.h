#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/data/DataError.h"

namespace sr {

/// Clips by name, synthesised from `<folder>/<name>.json` on first use and kept. A recipe that
/// cannot be loaded is reported once (every fault, with its JSON path) and then counts as
/// missing. Loading a scene or template that names a clip makes it then (see AudioClipRef), so
/// play never waits for synthesis.
class ClipLibrary {
 public:
  /// A library over one folder of recipes (normally `<assets>/sounds`).
  explicit ClipLibrary(std::filesystem::path folder);

  /// The clip named `name`, synthesising it on first use; nullptr if it cannot be loaded.
  std::shared_ptr<const AudioClip> Get(std::string_view name);
  /// True if a recipe file of that name exists (it may still fail to load).
  bool Has(std::string_view name) const;
  /// True once `name` has been asked for: made, or reported as failing.
  bool IsMade(std::string_view name) const { return clips.find(name) != clips.end(); }

  const std::filesystem::path& Folder() const { return folder; }

  /// Parses every recipe in `folder` and returns every fault found (for asset checks).
  static std::vector<DataError> CheckAll(const std::filesystem::path& folder);

  /// The library over the running app's `<assets>/sounds`; made on first use in each app run.
  static ClipLibrary& Current();

 private:
  std::filesystem::path folder;
  std::filesystem::path root;  // the assets folder Current() made it for
  // Ordered with a transparent comparison, so a lookup by name builds no string.
  std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips;  // null: failed
};

}  // namespace sr
