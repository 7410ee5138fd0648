#pragma once
// Where a window's layout and images are read from: a zip archive (from the program's resources
// or a file) or a folder.

#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "WindowKit/ZipArchive.h"

namespace Gdiplus { class Bitmap; }

namespace WindowKit {

class SkinSource {
public:
    // The archive in resource (type "ZIPRES", id) of the module; shared by every window that
    // asks for the same one.
    static std::shared_ptr<SkinSource> FromZipResource(HINSTANCE hModule, UINT id);
    static std::shared_ptr<SkinSource> FromZipFile(const std::wstring& path);
    static std::shared_ptr<SkinSource> FromFolder(const std::wstring& folder);
    static std::shared_ptr<SkinSource> FromZipBytes(std::vector<uint8_t> bytes);

    std::optional<std::vector<uint8_t>> Read(const std::wstring& name) const;
    // The image decoded with its alpha, premultiplied; cached; nullptr when missing or damaged.
    Gdiplus::Bitmap* GetImage(const std::wstring& name);

private:
    std::optional<ZipArchive> m_zip;
    std::wstring m_folder;
    std::map<std::wstring, std::shared_ptr<Gdiplus::Bitmap>> m_images;
};

// GDI+ is started once, on first use, and stays up for the life of the process: images and
// fonts cached by skins may be released as late as process exit.
void EnsureGdiplus();

}  // namespace WindowKit
