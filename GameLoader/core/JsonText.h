#pragma once
// Reading the loader's JSON texts (launch text, open-game request, game-exit notice, page
// commands) with the JSON library's default reader: comments allowed, any value as the root.

#include <functional>
#include <optional>
#include <string>

#include <json/json.h>

// Parses `text` (8-bit); nothing when it is not JSON.
std::optional<Json::Value> ParseJsonText(const std::string& text);

// Hands `root` to `read`. An error that the JSON library raises inside `read` (a member looked up
// in a root that is no object) is caught: reading stops where it happened and what was read stays.
void ReadJsonRoot(const Json::Value& root, const std::function<void(const Json::Value& root)>& read);

// Both steps at once; false only when the text is not JSON.
bool ReadJsonText(const std::string& text, const std::function<void(const Json::Value& root)>& read);

// The member `key` of `object` when it is a JSON string (the library raises when `object` is
// neither an object nor null).
std::optional<std::string> StringMember(const Json::Value& object, const char* key);
