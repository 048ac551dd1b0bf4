#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/data/DataError.h"
#include "engine/data/IdScope.h"
#include "engine/data/Json.h"
#include "engine/data/JsonPath.h"

namespace sr {

class AssetDatabase;

/// What field readers share while one file loads: where errors go, and the references to
/// resolve once every object of the file exists.
class ReadContext {
 public:
  /// Assigns a resolved reference; returns an empty string, or what was wrong with the target.
  using Assign = std::function<std::string(Object* target)>;

  ReadContext(std::string fileLabel, std::vector<DataError>& sink, const AssetDatabase* database)
      : file(std::move(fileLabel)), errors(sink), assets(database) {}

  /// Records a fault at `path`.
  void Error(const JsonPath& path, std::string message) {
    errors.push_back(DataError{file, path.ToString(), std::move(message)});
  }
  /// Queues a reference found at `path`; `assign` runs once the file's ids are known.
  void AddReference(const JsonPath& path, std::vector<int64_t> ids, Assign assign) {
    references.push_back(Reference{path.ToString(), std::move(ids), std::move(assign)});
  }
  /// Forgets every queued reference unresolved, for objects that were dropped.
  void DropReferences() { references.clear(); }
  /// Resolves every queued reference against `scope`, reporting unknown ids and bad targets.
  void ResolveReferences(const IdScope& scope);

  const std::string& File() const { return file; }
  const AssetDatabase* Assets() const { return assets; }
  size_t ErrorCount() const { return errors.size(); }

 private:
  struct Reference {
    std::string path;
    std::vector<int64_t> ids;
    Assign assign;
  };
  std::string file;
  std::vector<DataError>& errors;
  const AssetDatabase* assets;
  std::vector<Reference> references;
};

}  // namespace sr
