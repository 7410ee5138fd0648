/*
 * Wraps the JSON library so that bad text gives an empty result and an error during reading only
 * ends that reading. StringMember can still raise, so callers use it inside a function passed to
 * ReadJsonRoot or ReadJsonText.
 */
#include "JsonText.h"

std::optional<Json::Value> ParseJsonText(const std::string& text)
{
    Json::Value root;
    try {
        Json::Reader reader;
        if (!reader.parse(text, root, false))
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return root;
}

void ReadJsonRoot(const Json::Value& root, const std::function<void(const Json::Value& root)>& read)
{
    try {
        read(root);
    } catch (const std::exception&) {
        // The root is no object: what was read before stays.
    }
}

bool ReadJsonText(const std::string& text, const std::function<void(const Json::Value& root)>& read)
{
    const std::optional<Json::Value> root = ParseJsonText(text);
    if (!root)
        return false;
    ReadJsonRoot(*root, read);
    return true;
}

std::optional<std::string> StringMember(const Json::Value& object, const char* key)
{
    // On a const value a missing key yields null, so absent and non-string members both return
    // nothing.
    const Json::Value& value = object[key];
    if (!value.isString())
        return std::nullopt;
    return value.asString();
}
