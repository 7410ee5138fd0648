#include "JsonText.h"

bool ReadJsonText(const std::string& text, const std::function<void(const Json::Value& root)>& read)
{
    Json::Value root;
    try {
        Json::Reader reader;
        if (!reader.parse(text, root, false))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    try {
        read(root);
    } catch (const std::exception&) {
        // The root is no object: what was read before stays.
    }
    return true;
}

std::optional<std::string> StringMember(const Json::Value& object, const char* key)
{
    const Json::Value& value = object[key];
    if (!value.isString())
        return std::nullopt;
    return value.asString();
}
