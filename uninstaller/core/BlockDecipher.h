#pragma once
// Deciphers the installer's enciphered configuration files in place.
#include <cstddef>
#include <cstdint>

namespace uninst {

// Every 8-byte block that starts below buffer + length is deciphered on its own. The buffer must
// hold at least 8 bytes beyond length, because a final partial block takes the bytes after it.
void DecipherBlocks(uint8_t* buffer, size_t length);

}  // namespace uninst
