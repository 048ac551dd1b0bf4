#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "engine/data/FieldCodecFwd.h"
#include "engine/data/JsonArena.h"

namespace sr {

/// The JSON type of a value as a reader would name it in an error ("a string", "an array", …).
std::string DescribeJsonType(const Json& value);

/// `path` + "/" + `key`, escaped as a JSON pointer segment.
std::string JsonPathJoin(const std::string& path, const std::string& key);
std::string JsonPathJoin(const std::string& path, size_t index);

}  // namespace sr
