/*
 * Checks how the loader composes, writes, reads back and deletes the game's uninstall entry, and
 * how the game folder and the game's path are derived from it. The InstallValues tests feed fixed
 * strings to the composing functions, while the UninstallEntry tests go through the real
 * HKEY_CURRENT_USER hive. There Put seeds raw values, the functions under test act on the same
 * key, and Get and KeyExists look at the outcome through the registry API alone. The last test
 * joins the entry with a desktop shortcut in temporary folders and needs COM running before it
 * starts.
 */
#include <gtest/gtest.h>

#include <vector>

#include <windows.h>
#include <shellapi.h>

#include "GameLaunch.h"
#include "InstallRegistration.h"
#include "LoaderConstants.h"
#include "PageAddress.h"
#include "ShellFolders.h"
#include "TestSupport.h"
#include "Win32Base/UniqueHandle.h"
#include "Win32Base/ModulePath.h"

namespace {

// Each test works on an uninstall entry of its own game id and removes it at the end.
class UninstallEntry : public testing::Test {
protected:
    const std::wstring gameId = UniqueName(L"tolktest");
    // Built from gameId, so it has to stay declared after it: members are initialised in the order
    // of their declaration.
    const std::wstring keyPath = UninstallEntryKeyPath(gameId);

    // Runs after a failed ASSERT as well, because that only leaves the test body. When the test
    // has already deleted the key, the call returns an error that does not matter here.
    ~UninstallEntry() override { RegDeleteTreeW(HKEY_CURRENT_USER, keyPath.c_str()); }

    // Writes past the code under test, so a value can be stored in forms that code would not write
    // itself. It returns void because ASSERT_EQ needs a function without a result; a failure there
    // leaves Put only, not the calling test.
    void Put(const wchar_t* name, const std::wstring& data, bool withTerminator = true)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The registry counts bytes, not characters: "abc" is stored as (3 + 1) * 2 = 8 bytes with
        // its terminating zero and as 6 bytes without it.
        const DWORD bytes = static_cast<DWORD>((data.size() + (withTerminator ? 1 : 0)) * sizeof(wchar_t));
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), bytes);
        RegCloseKey(key);
    }

    struct Stored {
        bool found = false;
        DWORD type = 0;
        DWORD bytes = 0;
        std::wstring text;
    };

    // Returns the value as the registry holds it, so text keeps a stored terminating zero and
    // callers cut it off themselves. A missing key, a missing value and data above 4096 bytes all
    // come back with found false.
    Stored Get(const wchar_t* name)
    {
        Stored stored;
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return stored;
        std::vector<BYTE> data(4096);
        // Goes in as the size of the buffer and comes out as the size of the data, so it must be
        // set right before the query.
        DWORD bytes = static_cast<DWORD>(data.size());
        stored.found = RegQueryValueExW(key, name, nullptr, &stored.type, data.data(), &bytes) == ERROR_SUCCESS;
        RegCloseKey(key);
        stored.bytes = bytes;
        if (stored.found)
            stored.text.assign(reinterpret_cast<const wchar_t*>(data.data()), bytes / sizeof(wchar_t));
        return stored;
    }

    bool KeyExists()
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
};

}  // namespace

TEST(InstallValues, FollowTheGameFolder)
{
    for (const std::wstring folder : {L"D:\\G\\tolk", L"C:\\Program Files (x86)\\tolk"}) {
        const std::vector<RegistryTextValue> values = UninstallEntryValues(folder, L"tolk", L"Game");
        const std::vector<std::pair<std::wstring, std::wstring>> expected = {
            {L"DisplayVersion", L"3.4.5.2"},
            {L"DisplayIcon", folder + L"\\tolk_main.exe"},
            {L"DisplayName", L"Game"},
            {L"Publisher", L""},
            {L"UninstallString", L"\"" + folder + L"\\TolkHarrowset.exe\""},
        };
        // Stops the test on a wrong count, as the loop and the use of values[4] below index both
        // lists without a further check.
        ASSERT_EQ(values.size(), expected.size());
        for (size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(values[i].name, expected[i].first);
            EXPECT_EQ(values[i].data, expected[i].second);
        }
        // The system splits the command as a command line: a folder with blanks stays whole.
        int count = 0;
        // Without its quotes the second folder would give three arguments: "C:\Program", "Files"
        // and "(x86)\tolk\TolkHarrowset.exe".
        LPWSTR* args = CommandLineToArgvW(values[4].data.c_str(), &count);
        ASSERT_NE(args, nullptr);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(std::wstring(args[0]), folder + L"\\TolkHarrowset.exe");
        // The pointer array and the strings lie in one block, so this single call frees both, and
        // args[0] must not be used after it.
        LocalFree(args);
    }
}

TEST(InstallValues, GameFolderComesFromTheInstallationFolderOrProgramFiles)
{
    // A given installation folder wins over Program Files; an empty one makes the second argument
    // the base. The game id is appended to either.
    EXPECT_EQ(ComposeGameDir(L"D:\\G", L"C:\\Program Files (x86)", L"tolk"), L"D:\\G\\tolk");
    EXPECT_EQ(ComposeGameDir(L"", L"C:\\Program Files (x86)", L"tolk"), L"C:\\Program Files (x86)\\tolk");
    EXPECT_EQ(LoaderPathInGameDir(L"D:\\G\\tolk", L"tolk"), L"D:\\G\\tolk\\tolk_main.exe");
}

TEST(InstallValues, WritingStopsAtTheFirstFailureBeforeTheLastValue)
{
    const std::vector<RegistryTextValue> values = UninstallEntryValues(L"D:\\G\\tolk", L"tolk", L"Game");
    // The row {2, 3, false} means that the third write fails, so there are three attempts and the
    // result is false. In {4, 5, true} the last write fails after the four others went through,
    // and that does not turn the result into a failure.
    const struct {
        int failing;  // index of the value whose write fails, -1 for none
        size_t attempts;
        bool result;
    } cases[] = {{-1, 5, true}, {0, 1, false}, {2, 3, false}, {3, 4, false}, {4, 5, true}};
    for (const auto& c : cases) {
        size_t attempts = 0;
        const bool result = WriteValuesInOrder(values, [&](const RegistryTextValue&) {
            // The comparison uses the count before its increment, which is the index of the
            // current value. With -1 no index matches and every write succeeds.
            return static_cast<int>(attempts++) != c.failing;
        });
        EXPECT_EQ(attempts, c.attempts) << c.failing;
        EXPECT_EQ(result, c.result) << c.failing;
    }
}

TEST_F(UninstallEntry, StoresEveryValueWithoutItsTerminatingZero)
{
    const std::wstring gameDir = L"D:\\G\\" + gameId;
    const std::vector<RegistryTextValue> values = UninstallEntryValues(gameDir, gameId, DisplayName());
    ASSERT_TRUE(WriteUninstallEntry(gameId, values));
    for (const auto& value : values) {
        const Stored stored = Get(value.name.c_str());
        ASSERT_TRUE(stored.found) << value.name;
        EXPECT_EQ(stored.type, DWORD(REG_SZ)) << value.name;
        // The count handed over leaves the terminating zero out; the system may count it back in
        // (NT does so when the unit after the counted text is zero), and readers that go by the
        // stored length get the text either way.
        const DWORD bare = static_cast<DWORD>(value.data.size() * sizeof(wchar_t));
        // An empty value such as Publisher has no text to count a zero behind, so exactly 0 bytes
        // are expected rather than one of two sizes.
        if (bare == 0)
            EXPECT_EQ(stored.bytes, 0u) << value.name;
        else
            EXPECT_TRUE(stored.bytes == bare || stored.bytes == bare + sizeof(wchar_t)) << value.name;
        // If no zero was stored, find gives npos and substr keeps the whole text, so both stored
        // forms compare equal.
        EXPECT_EQ(stored.text.substr(0, stored.text.find(L'\0')), value.data) << value.name;
    }
    // The folder is taken from the DisplayIcon value just written: the file name goes and the
    // backslash before it stays.
    EXPECT_EQ(GetRegisteredGameDir(gameId), gameDir + L"\\");
}

TEST_F(UninstallEntry, DeletingTheEntryTakesTheFileParamWithIt)
{
    Put(L"FileParam", L"fp");
    // Proves the value can be read first, so that the empty result after the deletion can only
    // come from the deletion.
    ASSERT_EQ(GetBagFileParam(gameId), L"fp");
    DeleteUninstallKey(gameId);
    EXPECT_FALSE(KeyExists());
    EXPECT_EQ(GetBagFileParam(gameId), L"");
}

TEST_F(UninstallEntry, FileParamIsReadUpTo259Characters)
{
    // 259 characters and a terminating zero fill a buffer of 260. A longer value reads as empty
    // and is not cut to fit, whether or not it was stored with its zero.
    const struct {
        std::wstring stored;
        bool withTerminator;
        std::wstring read;
    } cases[] = {
        {L"abc", true, L"abc"},
        {L"abc", false, L"abc"},
        {L"", true, L""},
        {std::wstring(259, L'x'), true, std::wstring(259, L'x')},
        {std::wstring(259, L'x'), false, std::wstring(259, L'x')},
        {std::wstring(260, L'x'), false, L""},
        {std::wstring(260, L'x'), true, L""},
        {std::wstring(1000, L'x'), true, L""},
    };
    // Has to come before the loop, since the first Put creates the key.
    EXPECT_EQ(GetBagFileParam(gameId), L"") << "no key";
    for (const auto& c : cases) {
        Put(L"FileParam", c.stored, c.withTerminator);
        EXPECT_EQ(GetBagFileParam(gameId), c.read) << c.stored.size() << " " << c.withTerminator;
    }
}

TEST_F(UninstallEntry, RegisteredGameDirComesFromTheIcon)
{
    // Forward slashes come back as backslashes, and the folder ends in one. The last icon path has
    // 3 + 300 + 14 = 317 characters, too long to be read, and gives the same empty result as no
    // entry at all.
    const struct {
        std::wstring icon;
        std::wstring dir;
    } cases[] = {
        {L"D:/Games/tolk/tolk_main.exe", L"D:\\Games\\tolk\\"},
        {L"D:\\Games\\tolk\\tolk_main.exe", L"D:\\Games\\tolk\\"},
        {L"tolk_main.exe", L""},  // no folder: the loader's own is used
        {std::wstring(L"D:\\") + std::wstring(300, L'g') + L"\\tolk_main.exe", L""},
    };
    EXPECT_EQ(GetRegisteredGameDir(gameId), L"") << "nothing registered";
    for (const auto& c : cases) {
        Put(L"DisplayIcon", c.icon);
        EXPECT_EQ(GetRegisteredGameDir(gameId), c.dir) << c.icon;
    }
    // A registered folder leads to the game's path directly; an icon without a folder falls back
    // to the folder of the running module, here the test program.
    Put(L"DisplayIcon", L"D:/Games/tolk/tolk_main.exe");
    EXPECT_EQ(BuildGamePath(gameId), L"D:\\Games\\tolk\\" + gameId + L".exe");
    Put(L"DisplayIcon", L"tolk_main.exe");
    EXPECT_EQ(BuildGamePath(gameId), win32::ModuleDirectory() + L"\\" + gameId + L".exe");
}

TEST(GamePath, FallsBackToTheLoadersOwnFolder)
{
    // The registered folder brings its own trailing backslash and the loader's folder does not, so
    // only the second form gets one added.
    EXPECT_EQ(ComposeGamePath(L"D:\\Games\\tolk\\", L"C:\\Loader", L"tolk"), L"D:\\Games\\tolk\\tolk.exe");
    EXPECT_EQ(ComposeGamePath(L"", L"C:\\Loader", L"tolk"), L"C:\\Loader\\tolk.exe");
    const std::wstring unregistered = UniqueName(L"tolktest");
    EXPECT_EQ(BuildGamePath(unregistered), win32::ModuleDirectory() + L"\\" + unregistered + L".exe");
}

TEST_F(UninstallEntry, RegistrationReplacesTheEntryAndTheShortcut)
{
    // Creating a shell link needs COM on this thread. Declared first, the apartment is also the
    // last of the locals to go.
    win32::ComApartment com;
    ASSERT_TRUE(com.ok());
    TempDir desktop;
    TempDir gameDir;
    const std::wstring shortcut = DesktopShortcutPath(desktop.path(), DisplayName());
    // Each round seeds the parameter and the old shortcut again, because the round before has
    // removed or replaced them.
    for (const wchar_t* source : {L"", L"LD"}) {
        Put(L"FileParam", L"fp");
        WriteFileBytes(shortcut, "old shortcut");
        RegisterInstallation(gameDir.path(), gameId, source, desktop.path(), DisplayName());
        // FileParam is not among the values written, so its absence shows that the old key was
        // deleted and not just written over.
        EXPECT_FALSE(Get(L"FileParam").found) << source;
        // Taking c_str() ends the text at its first zero, which Get may have left in.
        EXPECT_EQ(Get(L"DisplayIcon").text.c_str(), LoaderPathInGameDir(gameDir.path(), gameId)) << source;
        EXPECT_EQ(GetRegisteredGameDir(gameId), gameDir.path() + L"\\") << source;
        // For the source "LD" the old shortcut must be gone and no new one made; for the empty
        // source a new file must stand in its place.
        const bool made = std::wstring(source) != L"LD";
        EXPECT_EQ(FileExists(shortcut), made) << source;
        if (made) {
            EXPECT_NE(ReadFileBytes(shortcut), "old shortcut");
        }
    }
}
