/*
 * Keeps settings in one XML file, each a child element of the root with its value as text. Writing
 * loads the whole document, changes one element and saves it all back; reading loads it afresh, so
 * nothing is cached between calls. Paths go to TinyXML in the ANSI code page, names and values in
 * UTF-8.
 */
#include "SettingsFile.h"

#include <memory>

#include <windows.h>
#include <shlwapi.h>
#include <tinyxml.h>

#include "ShellFolders.h"
#include "TextConvert.h"

std::wstring GetSettingFilePath()
{
    const std::wstring folder = GetLocalAppDataDirectory() + L"\\Lumen_Dock";
    if (!PathFileExistsW(folder.c_str()))
        CreateDirectoryW(folder.c_str(), nullptr);
    return folder + L"\\setting.xml";
}

bool WriteSetting(const std::wstring& key, const std::wstring& value, const std::wstring& path)
{
    auto document = std::make_unique<TiXmlDocument>(WideToCodePage(CP_ACP, path));
    TiXmlElement* root = nullptr;
    if (!PathFileExistsW(path.c_str())) {
        // LinkEndChild passes ownership to the document, which frees the node, so the raw new
        // needs no delete.
        root = document->LinkEndChild(new TiXmlElement("settings"))->ToElement();
    } else {
        // An existing file that can't be parsed is left untouched and the write reports false.
        if (!document->LoadFile())
            return false;
        root = document->FirstChildElement();
        if (root == nullptr)
            return false;
    }
    const std::string name = WideToCodePage(CP_UTF8, key);
    TiXmlElement* element = root->FirstChildElement(name);
    // Clear removes the old text, so a second write replaces the value instead of appending to it.
    if (element != nullptr)
        element->Clear();
    else
        element = root->LinkEndChild(new TiXmlElement(name))->ToElement();
    element->LinkEndChild(new TiXmlText(WideToCodePage(CP_UTF8, value)));
    return document->SaveFile();
}

bool ReadSetting(const std::wstring& key, const std::wstring& path, std::wstring& out)
{
    auto document = std::make_unique<TiXmlDocument>(WideToCodePage(CP_ACP, path));
    if (!document->LoadFile())
        return false;
    const TiXmlElement* root = document->FirstChildElement();
    if (root == nullptr)
        return false;
    const TiXmlElement* element = root->FirstChildElement(WideToCodePage(CP_UTF8, key));
    if (element == nullptr)
        return false;
    const TiXmlNode* first = element->FirstChild();
    // An element without text still counts as found: the call returns true and out keeps what the
    // caller put there.
    if (first != nullptr && first->ToText() != nullptr) {
        // Values are stored as UTF-8 and are read back the same way.
        out = Utf8ToWide(first->ValueStr());
    }
    return true;
}
