#pragma once
#include <cjson/cJSON.h>

#include <memory>
#include <string>

namespace uninst {

struct JsonDeleter {
  void operator()(cJSON* item) const { cJSON_Delete(item); }
};
using JsonPtr = std::unique_ptr<cJSON, JsonDeleter>;

// Compact text of an item; empty when printing fails.
std::string PrintCompact(const cJSON* item);

}  // namespace uninst
