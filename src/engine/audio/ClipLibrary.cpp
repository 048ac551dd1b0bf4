#include "engine/audio/ClipLibrary.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "engine/audio/SoundRecipe.h"
#include "engine/core/RunStatic.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/DataError.h"

namespace sr {
namespace fs = std::filesystem;

ClipLibrary::ClipLibrary(fs::path soundsFolder) : folder(std::move(soundsFolder)) {}

bool ClipLibrary::Has(std::string_view name) const {
  std::error_code ec;
  return AssetDatabase::IsValidName(name) &&
         fs::is_regular_file(folder / (std::string(name) + ".json"), ec);
}

std::shared_ptr<const AudioClip> ClipLibrary::Get(std::string_view name) {
  if (auto known = clips.find(name); known != clips.end()) return known->second;
  const std::string key(name);
  std::shared_ptr<const AudioClip>& slot = clips[key];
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
    slot = std::make_shared<const AudioClip>(SynthesizeSound(recipe, key));
  }
  LogDataErrors(errors);
  return slot;
}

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
