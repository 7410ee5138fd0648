// Calls through the late-bound system libraries, each function's first call being the one under
// test: that is the call that passes through the binding stub. Floating-point arguments travel in
// vector registers on x86-64 (the first four in xmm0-xmm3), which the binding must keep intact.
#include <windows.h>
#include <gdiplus.h>
#include <oleauto.h>
#include <wininet.h>
#include <wtsapi32.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "Win32Base/LateImports.h"
#include "Win32Base/UniqueHandle.h"

// Functions of libraries made for these tests: one that doesn't exist, one that lacks them.
extern "C" __declspec(dllimport) int WINAPI TolkFromMissingLibrary(int);
extern "C" __declspec(dllimport) int WINAPI TolkMissingFromKernel32(int);

namespace {

bool InModule(const void* address, const wchar_t* module)
{
    HMODULE owner = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<const wchar_t*>(address), &owner) &&
           owner == GetModuleHandleW(module);
}

#ifdef _WIN64
extern "C" void* __imp_VarBstrFromR8;
void* const* const varBstrFromR8Slot = &__imp_VarBstrFromR8;
#else
extern "C" void* varBstrFromR8SlotSymbol asm("__imp__VarBstrFromR8@20");
void* const* const varBstrFromR8Slot = &varBstrFromR8SlotSymbol;
#endif

TEST(LateImportsTest, ADoubleReachesOleAutomationAtTheFirstCall)
{
    // The function's slot holds the program's own stub until the first call, the library's
    // function afterwards.
    EXPECT_TRUE(InModule(*varBstrFromR8Slot, nullptr));
    BSTR text = nullptr;
    ASSERT_EQ(S_OK, VarBstrFromR8(3.5, LOCALE_INVARIANT, 0, &text));
    EXPECT_STREQ(L"3.5", text);
    SysFreeString(text);
    EXPECT_TRUE(InModule(*varBstrFromR8Slot, L"oleaut32.dll"));
}

TEST(LateImportsTest, FourFloatsInRegistersAndTwoOnTheStackReachGdiPlus)
{
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    ASSERT_EQ(Gdiplus::Ok, Gdiplus::GdiplusStartup(&token, &input, nullptr));
    {
        // m11..m22 are the four register arguments on x86-64; dx, dy and the result go on the stack.
        Gdiplus::GpMatrix* matrix = nullptr;
        ASSERT_EQ(Gdiplus::Ok, Gdiplus::DllExports::GdipCreateMatrix2(1.25f, -2.5f, 3.75f, 4.5f, 5.25f, -6.75f, &matrix));
        Gdiplus::REAL elements[6] = {};
        ASSERT_EQ(Gdiplus::Ok, Gdiplus::DllExports::GdipGetMatrixElements(matrix, elements));
        const Gdiplus::REAL expected[6] = {1.25f, -2.5f, 3.75f, 4.5f, 5.25f, -6.75f};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(expected[i], elements[i]) << "element " << i;
        Gdiplus::DllExports::GdipDeleteMatrix(matrix);

        // A font's size, the argument that came out wrong in the loader's own windows.
        Gdiplus::GpFontFamily* family = nullptr;
        ASSERT_EQ(Gdiplus::Ok, Gdiplus::DllExports::GdipCreateFontFamilyFromName(L"WenQuanYi Micro Hei", nullptr, &family));
        Gdiplus::GpFont* font = nullptr;
        ASSERT_EQ(Gdiplus::Ok, Gdiplus::DllExports::GdipCreateFont(family, 17.5f, Gdiplus::FontStyleRegular,
                                                                  Gdiplus::UnitPixel, &font));
        Gdiplus::REAL size = 0;
        ASSERT_EQ(Gdiplus::Ok, Gdiplus::DllExports::GdipGetFontSize(font, &size));
        EXPECT_EQ(17.5f, size);
        Gdiplus::DllExports::GdipDeleteFont(font);
        Gdiplus::DllExports::GdipDeleteFontFamily(family);
    }
    Gdiplus::GdiplusShutdown(token);
}

TEST(LateImportsTest, ComStartsAnApartment)
{
    ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    CoUninitialize();
}

TEST(LateImportsTest, WinInetTakesAPortOutOfAnAddress)
{
    URL_COMPONENTSW parts = {};
    parts.dwStructSize = sizeof parts;
    wchar_t host[64] = {};
    parts.lpszHostName = host;
    parts.dwHostNameLength = ARRAYSIZE(host);
    ASSERT_TRUE(InternetCrackUrlW(L"http://127.0.0.1:8123/page?x=1", 0, 0, &parts));
    EXPECT_EQ(8123, parts.nPort);
    EXPECT_STREQ(L"127.0.0.1", host);
}

TEST(LateImportsTest, TerminalServicesNameThisSessionsUser)
{
    wchar_t* buffer = nullptr;
    DWORD bytes = 0;
    ASSERT_TRUE(WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, WTSUserName,
                                            &buffer, &bytes));
    wchar_t user[256] = {};
    DWORD length = ARRAYSIZE(user);
    ASSERT_TRUE(GetUserNameW(user, &length));
    EXPECT_STREQ(user, buffer);
    WTSFreeMemory(buffer);
}

void ReportAndExit(const char* library, const char* function, DWORD error)
{
    std::fprintf(stderr, "cannot bind %s from %s (error %lu)\n", function, library, error);
    std::fflush(stderr);
    ExitProcess(7);
}

void ReportOnly(const char*, const char*, DWORD) {}

TEST(LateImportsTest, WhatCannotBeBoundGoesToTheHandler)
{
    win32::SetLateImportFailureHandler(ReportAndExit);
    EXPECT_EXIT(TolkFromMissingLibrary(1), ::testing::ExitedWithCode(7),
                "cannot bind TolkFromMissingLibrary from tolk_no_such_library\\.dll \\(error 126\\)");
    EXPECT_EXIT(TolkMissingFromKernel32(1), ::testing::ExitedWithCode(7),
                "cannot bind TolkMissingFromKernel32 from kernel32\\.dll \\(error 127\\)");
    // A handler that returns doesn't bring the caller back to an address of nothing.
    win32::SetLateImportFailureHandler(ReportOnly);
    EXPECT_EXIT(TolkMissingFromKernel32(1), ::testing::ExitedWithCode(3), "");
    win32::SetLateImportFailureHandler(nullptr);
}

}  // namespace
