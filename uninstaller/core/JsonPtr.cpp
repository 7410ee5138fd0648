#include "JsonPtr.h"

namespace uninst {

std::string PrintCompact(const cJSON* item) {
  char* text = cJSON_PrintUnformatted(item);
  if (!text) return std::string();
  std::string out(text);
  cJSON_free(text);
  return out;
}

}  // namespace uninst
