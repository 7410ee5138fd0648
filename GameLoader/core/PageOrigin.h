#pragma once
// Which documents may drive the loader through the page's script bridge: only the game page's own,
// fetched over https from the page's host. A frame of another site inside the game page, or a
// page the browser was led to, must not open the game with a token of its choosing.
#include <string>

// The scheme and authority of an address, lower case, the default port of https dropped
// ("https://games.example.com"); empty when the address has no "scheme://authority" or its
// authority carries a user name.
std::wstring AddressOrigin(const std::wstring& address);

// True when `documentAddress` is an https document of the same host and port as `pageAddress`.
bool IsGamePageDocument(const std::wstring& documentAddress, const std::wstring& pageAddress);
