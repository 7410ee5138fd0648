/*
 * Loads the files of a skin from a zip archive or a folder and decodes its images into GDI+
 * bitmaps. The factory functions give a source backed by one of the two; Read asks the archive if
 * there is one and otherwise looks below the folder. GetImage passes the bytes from Read through
 * Decode and remembers the outcome by name. Archives taken from module resources are shared
 * between callers for as long as one of them holds the source.
 */
#include "WindowKit/SkinSource.h"

#include <gdiplus.h>
#include <shlwapi.h>

#include <fstream>
#include <iterator>
#include <mutex>

#include "WindowKit/ImageHeader.h"
#include "WindowKit/LayoutValues.h"
#include "Win32Base/TextConvert.h"

namespace WindowKit {
namespace {

// Gives the whole content or nothing: a file that can't be opened, has 0x40000000 bytes (1 GiB) or
// more, or is read short yields an empty optional. An empty file is a success with an empty
// vector, and ReadFile is not called for it.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::wstring& path) {
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<std::vector<uint8_t>> result;
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(h, &size) && size.QuadPart < 0x40000000) {
        std::vector<uint8_t> bytes(size_t(size.QuadPart));
        DWORD got = 0;
        if (bytes.empty() || (::ReadFile(h, bytes.data(), DWORD(bytes.size()), &got, nullptr) && got == bytes.size()))
            result = std::move(bytes);
    }
    ::CloseHandle(h);
    return result;
}

// Decodes PNG, JPEG, BMP or GIF into a premultiplied 32-bit bitmap that owns its pixels. The pixels
// are converted as they are read out, not drawn: drawing through GDI+ costs as much as a paint.
// The decoder makes room for the size the header claims, so an image whose header claims more
// than a skin image may have is refused before it sees it.
std::shared_ptr<Gdiplus::Bitmap> Decode(const std::vector<uint8_t>& bytes) {
    const auto claimed = ReadImageHeaderSize(bytes.data(), bytes.size());
    if (!claimed || !IsDecodableImageSize(*claimed)) return nullptr;
    // GDI+ has to be running before the first Bitmap is constructed.
    EnsureGdiplus();
    IStream* stream = ::SHCreateMemStream(bytes.data(), UINT(bytes.size()));
    if (!stream) return nullptr;
    std::shared_ptr<Gdiplus::Bitmap> result;
    {
        // Sits in its own block so that it is destroyed before the stream is released below: GDI+
        // may go on reading the stream while the bitmap exists.
        Gdiplus::Bitmap decoded(stream);
        // The size is tested again because the decoder's result, not the header's claim, decides
        // how large the copy gets.
        if (decoded.GetLastStatus() == Gdiplus::Ok &&
            IsDecodableImageSize({decoded.GetWidth(), decoded.GetHeight()})) {
            const INT w = INT(decoded.GetWidth()), h = INT(decoded.GetHeight());
            auto copy = std::make_shared<Gdiplus::Bitmap>(w, h, PixelFormat32bppPARGB);
            if (copy->GetLastStatus() == Gdiplus::Ok) {
                Gdiplus::Rect whole(0, 0, w, h);
                Gdiplus::BitmapData target{};
                bool converted = false;
                if (copy->LockBits(&whole, Gdiplus::ImageLockModeWrite, PixelFormat32bppPARGB, &target) == Gdiplus::Ok) {
                    // The decoded pixels are read straight into the copy's.
                    Gdiplus::BitmapData source = target;
                    // With the user-buffer flag LockBits writes to the Scan0 and Stride taken over
                    // from target, converting to premultiplied pixels on the way. The copy must
                    // stay locked until this is finished, so source is unlocked first.
                    converted = decoded.LockBits(&whole, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                                                 PixelFormat32bppPARGB, &source) == Gdiplus::Ok;
                    if (converted) decoded.UnlockBits(&source);
                    copy->UnlockBits(&target);
                }
                // If either lock failed, the image is drawn instead, onto cleared pixels because
                // drawing blends with what is there.
                if (!converted) {
                    Gdiplus::Graphics g(copy.get());
                    g.Clear(Gdiplus::Color(0, 0, 0, 0));
                    g.DrawImage(&decoded, Gdiplus::Rect(0, 0, w, h), 0, 0, w, h, Gdiplus::UnitPixel);
                }
                result = std::move(copy);
            }
        }
    }
    stream->Release();
    return result;
}

// Held for the whole of FromZipResource, so two threads asking for the same resource can't both
// parse it.
std::mutex g_cacheMutex;

}  // namespace

// The function-local static runs the startup once, even when several threads arrive together. The
// token is not kept, so GDI+ is never shut down from here.
void EnsureGdiplus() {
    static const bool started = [] {
        Gdiplus::GdiplusStartupInput input;
        ULONG_PTR token = 0;
        return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    }();
    (void)started;
}

std::shared_ptr<SkinSource> SkinSource::FromZipResource(HINSTANCE hModule, UINT id) {
    // Weak pointers keep the cache from holding a skin alive: when the last user lets go, the next
    // request parses the resource again.
    static std::map<std::pair<HINSTANCE, UINT>, std::weak_ptr<SkinSource>> cache;
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    auto key = std::make_pair(hModule, id);
    // For a new key the index operator adds an empty entry, whose lock() gives null just as an
    // expired one does.
    if (auto cached = cache[key].lock()) return cached;
    HRSRC res = ::FindResourceW(hModule, MAKEINTRESOURCEW(id), L"ZIPRES");
    if (!res) return nullptr;
    HGLOBAL global = ::LoadResource(hModule, res);
    DWORD size = ::SizeofResource(hModule, res);
    const auto* data = static_cast<const uint8_t*>(global ? ::LockResource(global) : nullptr);
    if (!data) return nullptr;
    auto skin = FromZipBytes(std::vector<uint8_t>(data, data + size));
    if (skin) cache[key] = skin;
    return skin;
}

std::shared_ptr<SkinSource> SkinSource::FromZipFile(const std::wstring& path) {
    auto bytes = ReadWholeFile(path);
    return bytes ? FromZipBytes(std::move(*bytes)) : nullptr;
}

std::shared_ptr<SkinSource> SkinSource::FromZipBytes(std::vector<uint8_t> bytes) {
    auto zip = ZipArchive::Parse(std::move(bytes));
    if (!zip) return nullptr;
    auto skin = std::make_shared<SkinSource>();
    skin->m_zip = std::move(zip);
    return skin;
}

std::shared_ptr<SkinSource> SkinSource::FromFolder(const std::wstring& folder) {
    if (!::PathIsDirectoryW(folder.c_str())) return nullptr;
    auto skin = std::make_shared<SkinSource>();
    skin->m_folder = folder;
    return skin;
}

std::optional<std::vector<uint8_t>> SkinSource::Read(const std::wstring& name) const {
    // Entries in the archive are looked up by their UTF-8 names.
    if (m_zip) return m_zip->Read(win32::ToUtf8(name));
    std::wstring path = m_folder;
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
    return ReadWholeFile(path + name);
}

// The bitmap is owned by m_images: callers must not delete it or use it after the source is gone.
Gdiplus::Bitmap* SkinSource::GetImage(const std::wstring& name) {
    if (name.empty()) return nullptr;
    auto it = m_images.find(name);
    // A stored null is a hit as well, so a name that couldn't be read or decoded doesn't cost
    // another try at every paint.
    if (it != m_images.end()) return it->second.get();
    std::shared_ptr<Gdiplus::Bitmap> image;
    if (auto bytes = Read(name)) image = Decode(*bytes);
    m_images[name] = image;  // a missing image is remembered too
    return image.get();
}

}  // namespace WindowKit
