#pragma once
// What the uninstaller's fuzz programs share: the installer's cipher (the uninstaller only
// deciphers; the programs encipher what they generate) and the installation folder they write.
#include <cstdint>
#include <string>

#include "FuzzHarness.h"

namespace uninstfuzz {

// TEA in 8 cycles under the uninstaller's key, block by block, over length rounded up to 8
// (the buffer must hold that many bytes).
void EncipherBlocks(uint8_t* buffer, size_t length);
// A whole text enciphered as the installer stores it; the last block padded with zero bytes
// unless `oddLength`, which keeps the length as it is.
fuzz::Bytes Enciphered(const fuzz::Bytes& plain, bool oddLength);

// A folder of this process that plays the installation folder (ANSI path) and its wide form.
const std::string& InstallFolder();
const std::wstring& InstallFolderWide();
// Writes a file of the installation folder; removes it when `bytes` is null.
void PutFile(const char* name, const fuzz::Bytes* bytes);

}  // namespace uninstfuzz
