#pragma once

#include <string>
#include <vector>

namespace sr {

/// One fault in a data file: which file, where in it (a JSON pointer) and what was wrong.
struct DataError {
  std::string file;     ///< path of the file as given to the loader
  std::string path;     ///< JSON pointer to the faulty value; empty for the file as a whole
  std::string message;  ///< what was wrong, for a person to read

  /// "file: /path: message".
  std::string ToString() const;
};

/// Writes every error to the log, one line each.
void LogDataErrors(const std::vector<DataError>& errors);

}  // namespace sr
