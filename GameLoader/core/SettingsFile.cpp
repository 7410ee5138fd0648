#include "SettingsFile.h"

#include <windows.h>
#include <shlwapi.h>
#include <tinyxml.h>

#include "ShellFolders.h"
#include "Win32Base/XmlNesting.h"
#include "LoaderText.h"
#include "Win32Base/TextConvert.h"
#include "Win32Base/UniqueHandle.h"

std::wstring GetSettingFilePath()
{
    const std::wstring folder = GetLocalAppDataDirectory() + L"\\Lumen_Dock";
    if (!PathFileExistsW(folder.c_str()))
        CreateDirectoryW(folder.c_str(), nullptr);
    return folder + L"\\setting.xml";
}

namespace {

// The file holds a root and a few keys. Anything far larger or deeper is damaged; and the XML
// library, which recurses once per level, never sees a text that could exhaust the stack.
constexpr LONGLONG kMaxSettingsBytes = 64 * 1024;
constexpr size_t kMaxSettingsDepth = 16;

enum class Loaded { Yes, Missing, Unreadable, Damaged };

// Reads the file through its Unicode path, sharing it with other readers and writers. A file that
// cannot be read now (locked by another program, no access) is Unreadable, not Damaged: it may
// hold values that a later run needs.
Loaded LoadSettings(const std::wstring& path, TiXmlDocument& document)
{
    win32::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Loaded::Missing : Loaded::Unreadable;
    }
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file.get(), &size))
        return Loaded::Unreadable;
    if (size.QuadPart > kMaxSettingsBytes)
        return Loaded::Damaged;
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!bytes.empty() && (!ReadFile(file.get(), &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                           read != bytes.size()))
        return Loaded::Unreadable;
    if (win32::XmlNestingDepth(bytes, kMaxSettingsDepth) > kMaxSettingsDepth)
        return Loaded::Damaged;
    // Line ends as the library's own file reading leaves them.
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            text += '\n';
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            text += bytes[i];
        }
    }
    // A damaged file may hold bytes that are no UTF-8. The library takes the bytes after such a
    // lead byte as part of its character, markup included, so a save would write the values of
    // keys nobody touched back changed; they are read as the replacement characters they show as.
    bool lossy = false;
    const std::wstring wide = win32::FromUtf8(text, &lossy);
    if (lossy)
        text = win32::ToUtf8(wide);
    // A value comes back with the blanks it was written with. The library's switch is shared by
    // the whole process, so it is put back as it was once the file is read.
    const bool condensed = TiXmlBase::IsWhiteSpaceCondensed();
    TiXmlBase::SetCondenseWhiteSpace(false);
    document.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    TiXmlBase::SetCondenseWhiteSpace(condensed);
    return document.Error() ? Loaded::Damaged : Loaded::Yes;
}

// Writes the document beside the file and then puts it in the file's place, so that a save cut
// off half-way (a full disk) leaves the old file whole: every write and the flush are checked
// before the move.
bool SaveReplacing(const TiXmlDocument& document, const std::wstring& path)
{
    TiXmlPrinter printer;
    document.Accept(&printer);
    std::string bytes;
    for (const char c : std::string(printer.CStr(), printer.Size())) {
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    const std::wstring temporary = path + L".tmp";
    bool written = false;
    {
        win32::UniqueHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.get() == INVALID_HANDLE_VALUE)
            return false;
        DWORD done = 0;
        written = WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
                  done == bytes.size() && FlushFileBuffers(file.get());
    }
    if (written && MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteFileW(temporary.c_str());
    return false;
}

// True when `element` holds nothing but `text` (as CDATA or not): what a write of it would leave.
bool HoldsText(const TiXmlElement& element, const std::string& text, bool cdata)
{
    const TiXmlNode* only = element.FirstChild();
    if (only == nullptr)
        return text.empty();
    const TiXmlText* node = only->ToText();
    return only == element.LastChild() && node != nullptr && node->ValueStr() == text && node->CDATA() == cdata;
}

}  // namespace

bool WriteSetting(const std::wstring& key, const std::wstring& value, const std::wstring& path)
{
    TiXmlDocument document;
    TiXmlElement* root = nullptr;
    switch (LoadSettings(path, document)) {
    case Loaded::Unreadable:
        return false;
    case Loaded::Yes:
        root = document.FirstChildElement();
        break;
    case Loaded::Missing:
    case Loaded::Damaged:
        break;
    }
    if (root == nullptr) {
        // Missing, or left broken by an earlier run: the values it held cannot be had any more,
        // and the file must work again for the next run.
        document = TiXmlDocument();
        root = document.LinkEndChild(new TiXmlElement("settings"))->ToElement();
    }
    const std::string name = TextBeforeNul(win32::ToUtf8(key));
    const std::string text = TextBeforeNul(win32::ToUtf8(value));
    // The XML library drops a text of blanks alone when it reads the file back, but keeps what a
    // CDATA section holds (its line ends read back as line feeds, as XML reads every line end).
    const bool cdata = !text.empty() && text.find_first_not_of(" \t\n\v\f\r") == std::string::npos;
    TiXmlElement* element = root->FirstChildElement(name);
    // Every loader start stores the same few values again: a file that already holds the value
    // as it would be written is left as it is, without a save and its flush to the disk.
    if (element != nullptr && HoldsText(*element, text, cdata))
        return true;
    if (element != nullptr)
        element->Clear();
    else
        element = root->LinkEndChild(new TiXmlElement(name))->ToElement();
    TiXmlText* node = new TiXmlText(text);
    node->SetCDATA(cdata);
    element->LinkEndChild(node);
    return SaveReplacing(document, path);
}

bool ReadSetting(const std::wstring& key, const std::wstring& path, std::wstring& out)
{
    TiXmlDocument document;
    if (LoadSettings(path, document) != Loaded::Yes)
        return false;
    const TiXmlElement* root = document.FirstChildElement();
    if (root == nullptr)
        return false;
    const TiXmlElement* element = root->FirstChildElement(TextBeforeNul(win32::ToUtf8(key)));
    if (element == nullptr)
        return false;
    const TiXmlNode* first = element->FirstChild();
    if (first != nullptr && first->ToText() != nullptr) {
        // Values are stored as UTF-8 and are read back the same way.
        out = win32::FromUtf8(first->ValueStr());
    }
    return true;
}
