/*
 * Checks where the desktop shortcut points, when none is made, and how its path and working
 * directory are composed. The fixture starts COM and sets up a temporary desktop and game folder;
 * the tests then create a real .lnk file and LoadLink reads it back through the shell's own
 * interfaces.
 */
#include <gtest/gtest.h>

#include <shlobj.h>

#include "InstallRegistration.h"
#include "LoaderConstants.h"
#include "ShellFolders.h"
#include "TestSupport.h"
#include "Win32Base/UniqueHandle.h"

namespace {

struct LinkContent {
    std::wstring path;
    std::wstring arguments;
    std::wstring workingDirectory;
    std::wstring iconPath;
    // Starts at -1 so that a query that sets nothing is not mistaken for the expected index 0.
    int iconIndex = -1;
};

// Needs COM running on the calling thread. It returns false if the link object cannot be made or
// the file cannot be loaded; a field the link leaves unset comes back empty.
bool LoadLink(const std::wstring& file, LinkContent& content)
{
    win32::ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, win32::OutVoid(link))))
        return false;
    // The same object loads the file through IPersistFile and answers for its content through
    // IShellLinkW.
    win32::ComPtr<IPersistFile> persist;
    if (FAILED(link->QueryInterface(IID_IPersistFile, win32::OutVoid(persist))) ||
        FAILED(persist->Load(file.c_str(), STGM_READ)))
        return false;
    wchar_t buffer[MAX_PATH] = {};
    link->GetPath(buffer, MAX_PATH, nullptr, SLGP_RAWPATH);
    content.path = buffer;
    // The buffer is shared by all queries, so it is emptied before each; otherwise one that writes
    // nothing would repeat the field before it.
    buffer[0] = L'\0';
    link->GetArguments(buffer, MAX_PATH);
    content.arguments = buffer;
    buffer[0] = L'\0';
    link->GetWorkingDirectory(buffer, MAX_PATH);
    content.workingDirectory = buffer;
    buffer[0] = L'\0';
    link->GetIconLocation(buffer, MAX_PATH, &content.iconIndex);
    content.iconPath = buffer;
    return true;
}

class Shortcut : public testing::Test {
protected:
    // Declared first, so COM is up before the other members are built and goes down after them.
    win32::ComApartment com;
    TempDir desktop;
    TempDir gameDir;
    std::wstring loader;
    std::wstring shortcut;

    void SetUp() override
    {
        ASSERT_TRUE(com.ok());
        loader = LoaderPathInGameDir(gameDir.path(), kGameId);
        // Two bytes are enough: the target has to exist, not to run.
        WriteFileBytes(loader, "MZ");
        shortcut = DesktopShortcutPath(desktop.path(), DisplayName());
    }
};

}  // namespace

TEST_F(Shortcut, PointsToTheLoaderInTheGameFolder)
{
    ASSERT_TRUE(CreateDesktopShortcut(L"", shortcut, loader));
    ASSERT_TRUE(FileExists(shortcut));
    LinkContent content;
    ASSERT_TRUE(LoadLink(shortcut, content));
    EXPECT_EQ(content.path, loader);
    EXPECT_EQ(content.arguments, L"");
    EXPECT_EQ(content.workingDirectory, gameDir.path());
    EXPECT_EQ(content.iconPath, loader);
    EXPECT_EQ(content.iconIndex, 0);
}

TEST_F(Shortcut, PlatformClientStartsGetNoShortcut)
{
    ASSERT_TRUE(CreateDesktopShortcut(L"other", shortcut, loader));
    // Clears the desktop first, so the missing file at the end shows that the "LD" call made
    // nothing.
    DeleteDesktopShortcut(shortcut);
    EXPECT_FALSE(FileExists(shortcut));
    EXPECT_FALSE(CreateDesktopShortcut(L"LD", shortcut, loader));
    EXPECT_FALSE(FileExists(shortcut));
}

TEST(ShortcutPaths, WorkingDirectoryAndName)
{
    // The cut is made at the last backslash, and at the last slash only if there is no backslash:
    // "C:/Games\tolk/tolk_main.exe" gives "C:/Games". A bare file name comes back unchanged.
    const struct {
        const wchar_t* target;
        const wchar_t* directory;
    } cases[] = {
        {L"C:\\Games\\tolk\\tolk_main.exe", L"C:\\Games\\tolk"},
        {L"C:/Games/tolk/tolk_main.exe", L"C:/Games/tolk"},
        {L"C:/Games\\tolk/tolk_main.exe", L"C:/Games"},
        {L"tolk_main.exe", L"tolk_main.exe"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortcutWorkingDirectory(c.target), c.directory) << c.target;
    EXPECT_EQ(DesktopShortcutPath(L"C:\\Users\\u\\Desktop", L"Game"), L"C:\\Users\\u\\Desktop\\Game.lnk");
    EXPECT_FALSE(GetDesktopDirectory().empty());
}
