/*
 * Turns recipe files into clips and keeps them by name. Each lookup goes through Find, which reads
 * and checks a recipe once, then synthesises it in place or hands it to a worker. A worker's
 * result travels back through a future in the entry, and the main thread moves it into `clip` when
 * it next collects it. Current ties one library to the running app's assets folder.
 */
#include "engine/audio/ClipLibrary.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "engine/audio/SoundRecipe.h"
#include "engine/audio/SynthesisWorkers.h"
#include "engine/core/RunStatic.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/DataError.h"

namespace sr {
namespace fs = std::filesystem;

ClipLibrary::ClipLibrary(fs::path soundsFolder) : folder(std::move(soundsFolder)) {}

// The name is checked before a path is built from it, and the error_code overload makes a file
// system error count as "not there" instead of throwing.
bool ClipLibrary::Has(std::string_view name) const {
  std::error_code ec;
  return AssetDatabase::IsValidName(name) &&
         fs::is_regular_file(folder / (std::string(name) + ".json"), ec);
}

ClipLibrary::~ClipLibrary() {
  WaitForAll();
}

void ClipLibrary::SynthesizeOn(std::shared_ptr<SynthesisWorkers> synthesisWorkers) {
  // Collects what the old workers still owe before they are let go.
  WaitForAll();
  workers = std::move(synthesisWorkers);
}

void ClipLibrary::WaitForAll() {
  for (auto& [name, entry] : clips) {
    // get() empties the future, so valid() means "not collected yet" and each result is taken
    // once.
    if (entry.made.valid()) entry.clip = entry.made.get();
  }
}

void ClipLibrary::Request(std::string_view name) {
  Find(name);
}

// Reads and checks the recipe the first time `name` is asked for; the synthesis, the slow
// part, goes to a worker when there are workers.
ClipLibrary::Entry& ClipLibrary::Find(std::string_view name) {
  if (auto known = clips.find(name); known != clips.end()) return known->second;
  const std::string key(name);
  // The entry is stored before anything can fail. A bad recipe therefore leaves an empty entry
  // behind, and later calls find it without reading or reporting again.
  Entry& entry = clips[key];
  const std::string label = "sounds/" + key + ".json";
  std::vector<DataError> errors;
  std::string text;
  if (!AssetDatabase::IsValidName(name)) {
    errors.push_back({label, "", "'" + key + "' is not a valid sound name"});
  } else {
    std::ifstream in(folder / (key + ".json"), std::ios::binary);
    if (!in) {
      errors.push_back({label, "", "there is no sound '" + key + "' (no such file)"});
    } else {
      std::ostringstream buffer;
      buffer << in.rdbuf();
      text = buffer.str();
    }
  }
  SoundRecipe recipe;
  if (errors.empty() && ParseSoundRecipe(text, label, recipe, errors)) {
    if (workers == nullptr) {
      entry.clip = std::make_shared<const AudioClip>(SynthesizeSound(recipe, key));
    } else {
      auto promise = std::make_shared<std::promise<std::shared_ptr<const AudioClip>>>();
      entry.made = promise->get_future();
      // The task owns copies of all it needs and touches neither the library nor the entry, so the
      // map stays with the main thread.
      workers->Submit([promise, recipe = std::move(recipe), key] {
        try {
          promise->set_value(std::make_shared<const AudioClip>(SynthesizeSound(recipe, key)));
        } catch (...) {
          promise->set_exception(std::current_exception());  // rethrown where it is waited for
        }
      });
    }
  }
  LogDataErrors(errors);
  return entry;
}

std::shared_ptr<const AudioClip> ClipLibrary::Get(std::string_view name) {
  Entry& entry = Find(name);
  // Blocks until the worker is done, and rethrows here if synthesis threw.
  if (entry.made.valid()) entry.clip = entry.made.get();
  return entry.clip;
}

std::shared_ptr<const AudioClip> ClipLibrary::GetIfReady(std::string_view name, bool& pending) {
  Entry& entry = Find(name);
  pending = false;
  if (entry.made.valid()) {
    // A zero wait only polls. The caller sees null with `pending` true while the clip is being
    // made, and null with false if it failed to load.
    if (entry.made.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      pending = true;
      return nullptr;
    }
    entry.clip = entry.made.get();
  }
  return entry.clip;
}

// Only parses, synthesising nothing; the faults of all files gather in one list.
std::vector<DataError> ClipLibrary::CheckAll(const fs::path& soundsFolder) {
  std::vector<DataError> errors;
  std::error_code ec;
  std::vector<fs::path> files;
  for (fs::directory_iterator it(soundsFolder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".json") files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());  // reports in a stable order
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    SoundRecipe recipe;
    ParseSoundRecipe(buffer.str(), "sounds/" + file.filename().string(), recipe, errors);
  }
  return errors;
}

namespace {

// Shared rather than unique only because a RunStatic's initial value must be copyable.
RunStatic<std::shared_ptr<ClipLibrary>> current;

}  // namespace

ClipLibrary& ClipLibrary::Current() {
  static const fs::path kNoAssets;
  const fs::path& root = AssetDatabase::HasCurrent() ? AssetDatabase::Current().Root() : kNoAssets;
  // Compared by the assets folder, which needs no path built on every call.
  if (*current == nullptr || (*current)->root != root) {
    *current = std::make_shared<ClipLibrary>(root.empty() ? fs::path("sounds") : root / "sounds");
    (*current)->root = root;
  }
  return **current;
}

}  // namespace sr
