#pragma once
// Which addresses of pop-up windows the loader hands to the user's web browser.

#include <string>

// True for an "http:" or "https:" address (scheme in any letter case, then "//" and a host).
// Anything else (file:, javascript:, a drive or UNC path, a program) is web content trying to
// reach the local machine and is not handed to the shell.
bool IsWebAddress(const std::wstring& address);
