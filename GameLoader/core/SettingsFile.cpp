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

namespace {

// Saves the document beside the file and then puts it in the file's place, so that a save cut
// off half-way leaves the old file whole.
bool SaveReplacing(TiXmlDocument& document, const std::wstring& path)
{
    const std::wstring temporary = path + L".tmp";
    if (!document.SaveFile(WideToCodePage(CP_ACP, temporary)))
        return false;
    if (MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteFileW(temporary.c_str());
    return false;
}

}  // namespace

bool WriteSetting(const std::wstring& key, const std::wstring& value, const std::wstring& path)
{
    auto document = std::make_unique<TiXmlDocument>(WideToCodePage(CP_ACP, path));
    TiXmlElement* root = nullptr;
    if (PathFileExistsW(path.c_str()) && document->LoadFile())
        root = document->FirstChildElement();
    if (root == nullptr) {
        // Missing, or left broken by an earlier run: the values it held cannot be had any more,
        // and the file must work again for the next run.
        document = std::make_unique<TiXmlDocument>(WideToCodePage(CP_ACP, path));
        root = document->LinkEndChild(new TiXmlElement("settings"))->ToElement();
    }
    const std::string name = WideToCodePage(CP_UTF8, key);
    TiXmlElement* element = root->FirstChildElement(name);
    if (element != nullptr)
        element->Clear();
    else
        element = root->LinkEndChild(new TiXmlElement(name))->ToElement();
    element->LinkEndChild(new TiXmlText(WideToCodePage(CP_UTF8, value)));
    return SaveReplacing(*document, path);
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
    if (first != nullptr && first->ToText() != nullptr) {
        // Values are stored as UTF-8 and are read back the same way.
        out = Utf8ToWide(first->ValueStr());
    }
    return true;
}
