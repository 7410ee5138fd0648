#pragma once
// The navigation to the game page, whose address carries the login token.
#include <string>

#include <windows.h>
#include <exdisp.h>

// How the game page is opened: neither into the browser's history nor into its cache, where its
// address and token would outlive the loader.
constexpr long kPageNavigationFlags = navNoHistory | navNoWriteToCache;

// Navigates `browser` (nothing when there is none) to `address` with kPageNavigationFlags.
HRESULT NavigateToGamePage(IWebBrowser2* browser, const std::wstring& address);
