#pragma once
// The address of the game's web page that the loader's browser opens.
#include <string>

#include "LaunchParams.h"

// "https://<page host>/client/index/tolk"; the host is chosen when each program is built
// (gameloader_page_host in the build files).
std::wstring PageBaseAddress();

// The file parameter of the game page: the value "FileParam" of the game's per-user uninstall
// entry, or empty when it cannot be read.
std::wstring GetBagFileParam(const std::wstring& gameId);

// A query value in RFC 3986 form: the UTF-8 bytes of everything but letters, digits and "-._~"
// written as "%XX".
std::wstring PercentEncode(const std::wstring& value);

// The page address: the base address, "?fileparam=" (or "&fileparam=" when the base already has a
// query) with the file parameter, then "&token=", "&source=", "&ldext=", "&tokenLogin=" in that
// order, each only when its value is not empty. Every value is percent-encoded.
std::wstring ComposePageAddress(const std::wstring& baseAddress, const std::wstring& fileParam,
                                const LaunchParams& params);
