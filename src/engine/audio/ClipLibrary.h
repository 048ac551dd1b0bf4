#pragma once

#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/data/DataError.h"

namespace sr {

class SynthesisWorkers;

/// Clips by name, synthesised from `<folder>/<name>.json` on first use and kept. A recipe that
/// cannot be loaded is reported once (every fault, with its JSON path) and then counts as
/// missing. Loading a scene or template that names a clip requests it then (see AudioClipRef),
/// so play never waits for synthesis in the middle of a level.
///
/// Clips are made in the call that first asks for them, unless the library was given workers
/// (SynthesizeOn): then a request reads and checks the recipe at once and leaves the synthesis
/// to a worker, so a scene's sounds are made beside the main thread while it loads and draws.
/// Everything but the synthesis itself, the library included, stays on the main thread.
class ClipLibrary {
 public:
  /// A library over one folder of recipes (normally `<assets>/sounds`).
  explicit ClipLibrary(std::filesystem::path folder);
  /// Waits for the clips being made.
  ~ClipLibrary();
  ClipLibrary(const ClipLibrary&) = delete;
  ClipLibrary& operator=(const ClipLibrary&) = delete;

  /// Makes clips on `workers` from now on; nullptr: in the calling thread. Clips already
  /// being made are waited for first.
  void SynthesizeOn(std::shared_ptr<SynthesisWorkers> workers);

  /// Starts making `name` if nothing asked for it before, reporting a recipe that cannot be
  /// loaded; returns without waiting for a worker.
  void Request(std::string_view name);
  /// The clip named `name`, made (and waited for) if need be; nullptr if it cannot be loaded.
  std::shared_ptr<const AudioClip> Get(std::string_view name);
  /// The clip named `name` if it is made by now (requesting it if need be). nullptr otherwise,
  /// with `pending` true while a worker is still making it and false if it cannot be loaded.
  std::shared_ptr<const AudioClip> GetIfReady(std::string_view name, bool& pending);
  /// True if a recipe file of that name exists (it may still fail to load).
  bool Has(std::string_view name) const;
  /// True once `name` has been asked for: made, being made, or reported as failing.
  bool WasRequested(std::string_view name) const { return clips.find(name) != clips.end(); }

  const std::filesystem::path& Folder() const { return folder; }

  /// Parses every recipe in `folder` and returns every fault found (for asset checks).
  static std::vector<DataError> CheckAll(const std::filesystem::path& folder);

  /// The library over the running app's `<assets>/sounds`; made on first use in each app run.
  static ClipLibrary& Current();

 private:
  struct Entry {
    std::shared_ptr<const AudioClip> clip;               // null: failed, or still being made
    std::future<std::shared_ptr<const AudioClip>> made;  // valid while a worker makes it
  };
  Entry& Find(std::string_view name);
  void WaitForAll();

  std::filesystem::path folder;
  std::filesystem::path root;  // the assets folder Current() made it for
  // Ordered with a transparent comparison, so a lookup by name builds no string.
  std::map<std::string, Entry, std::less<>> clips;
  std::shared_ptr<SynthesisWorkers> workers;  // null: clips are made in the asking call
};

}  // namespace sr
