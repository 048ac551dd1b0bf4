#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sr {

/// The device's key-value store for progress and player settings. Each key (any UTF-8 string)
/// holds either a 32-bit signed int or a 32-bit float. Reads name a default for keys never
/// written; writes change memory at once and reach the disk only on Flush().
///
/// The file is UTF-8 JSON with every object's keys sorted by their bytes, so equal contents
/// always give identical bytes:
///
///   {"floats": {"AudioVolume": 0.5}, "ints": {"Gold": 120}, "version": 1}
///
/// Finite floats are written as the shortest decimal of their exact double value, which reads
/// back to the same bits (-0.0 and subnormals included). Infinities are written as the strings
/// "inf" and "-inf" and reload exactly; a NaN is written as "nan" and reloads as the quiet NaN
/// (its sign and payload are not kept).
///
/// Durability: Flush() writes `<file>.tmp` beside the file, syncs it, renames it over the file
/// and syncs the directory, so a crash at any point leaves the previous or the new file whole.
/// A file that was read and is damaged is renamed to the first free `<file>.corrupt-<n>`
/// (n = 1, 2, …), keeping its bytes, and the store starts empty with one warning in the log. A
/// file that cannot be read (no permission, an I/O error) may still be whole: it is left as it
/// is, the store starts empty with one warning, and Flush() never writes over it. Flush() also
/// refuses a store larger than kMaxFileBytes, which the next Load() would refuse.
///
/// The game reaches the run's store through Current(); the app installs it with SetCurrent().
/// One process owns the data directory: the move-aside checks for a free name, then renames.
class StoredSettings {
 public:
  /// What Load() found on disk.
  enum class LoadResult {
    Loaded,      ///< the file was read; its values replace the store's
    Missing,     ///< no file yet (a fresh install); the store is empty, nothing is logged
    Discarded,   ///< the file was read and is damaged; it was moved aside, the store is empty,
                 ///< one warning
    Unreadable,  ///< the file could not be read; it is left as it is, the store is empty and
                 ///< Flush() refuses to write over it, one warning
  };

  static constexpr int kFormatVersion = 1;      ///< the "version" this code writes and accepts
  static constexpr int kMaxAsideCopies = 1000;  ///< `.corrupt-<n>` names tried before giving up
  static constexpr std::uintmax_t kMaxFileBytes = 16u
                                                  << 20;  ///< larger files are not read or written

  /// A store backed by `file` (the app passes `<data dir>/settings.json`). Starts empty and
  /// touches no disk until Load() or Flush().
  explicit StoredSettings(std::filesystem::path file);
  /// Uninstalls the store if it is Current(); unflushed writes are lost.
  ~StoredSettings();
  StoredSettings(const StoredSettings&) = delete;
  StoredSettings& operator=(const StoredSettings&) = delete;

  /// Replaces the store's contents with the file's (unflushed writes are dropped).
  LoadResult Load();
  /// Writes every value to the file atomically. On failure logs one line, returns false, and
  /// leaves both the previous file and the in-memory values as they were. After a Load() that
  /// found the file Unreadable it returns false at once (that Load() has said why).
  bool Flush();

  /// The int under `key`; `defaultValue` if the key is absent or holds a float.
  int GetInt(std::string_view key, int defaultValue = 0) const;
  /// The float under `key`; `defaultValue` if the key is absent or holds an int.
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  /// Stores an int, replacing any value of either type. A key that is not valid UTF-8 cannot
  /// be written to the file: the write is refused with one warning.
  void SetInt(std::string_view key, int value);
  /// Stores a float (non-finite values too), replacing any value; same key rule as SetInt().
  void SetFloat(std::string_view key, float value);
  /// True if `key` holds a value of either type.
  bool HasKey(std::string_view key) const;
  /// Removes `key` (no effect if absent).
  void DeleteKey(std::string_view key);
  /// Makes room for each of `keys` that holds no value, so that its first write (a fresh
  /// install's first win) takes nothing from the heap. Stores no value: HasKey() stays false and
  /// Flush() writes none of them. The room lasts across Load().
  void ReserveKeys(std::initializer_list<std::string_view> keys);

  /// The settings file this store reads and writes.
  const std::filesystem::path& File() const { return file; }

  /// The run's store. Precondition (asserted): one is installed with SetCurrent().
  static StoredSettings& Current();
  /// Installs the run's store, or uninstalls it with nullptr. The store is not owned.
  static void SetCurrent(StoredSettings* store);

  using Value = std::variant<std::int32_t, float>;

  /// Calls visit(std::string_view key, const Value& value) for every value, in key byte order.
  template <class Visit>
  void ForEach(Visit&& visit) const {
    for (const auto& [key, value] : values)
      visit(std::string_view(key), value);
  }

 private:
  using Values = std::map<std::string, Value, std::less<>>;

  static_assert(sizeof(int) == sizeof(std::int32_t), "stored ints are 32-bit");

  void Assign(std::string_view key, Value value);
  void Discard(const std::string& problem);

  std::filesystem::path file;  // the target of Flush(); `.tmp` and `.corrupt-<n>` sit beside it
  Values values;               // sorted by key bytes, which is the file's order
  std::vector<Values::node_type> spareKeys;  // made by ReserveKeys(), each taken by its key
  bool saveRefused = false;  // the file could not be read, so saving would replace it unseen

  static StoredSettings* current;  // the run's store, installed by the app; not owned
};

}  // namespace sr
