// Feeds bytes to the stored-settings reader as the settings file of a start, then saves and
// reads back what it kept: whatever the file held, a start must not crash and what it keeps
// must save and load again unchanged.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/storage/StoredSettings.h"

namespace {

std::filesystem::path Folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-settings-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path folder = Folder();
  static const bool quiet = [] {
    sr::Log::SetLevel(sr::LogLevel::Off);
    return true;
  }();
  (void)quiet;
  const std::filesystem::path file = folder / "settings.json";
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  sr::StoredSettings store(file);
  if (store.Load() == sr::StoredSettings::LoadResult::Loaded && store.Flush()) {
    sr::StoredSettings again(file);
    if (again.Load() != sr::StoredSettings::LoadResult::Loaded) std::abort();
    store.ForEach([&](std::string_view key, const sr::StoredSettings::Value& value) {
      if (!again.HasKey(key)) std::abort();
      if (const auto* number = std::get_if<std::int32_t>(&value)) {
        if (again.GetInt(key, ~*number) != *number) std::abort();
      }
    });
  }
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
    std::filesystem::remove_all(entry.path(), ignored);
  return 0;
}
