// The log file is the machine's: a file the program creates gets an entry that lets every user of the machine
// read it and append to it, beside what it inherits; a file that is there already is left as it is.
#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "base/diagnostic_log.h"
#include "base/log_file_access.h"
#include "base/unique_handle.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/process.h"

namespace {

const std::wstring kFolder = testenv::TempFolder() + L"qs_log_access";
const std::wstring kLogFile = kFolder + L"\\Q_S40IC.LOG";

int g_shared = 0;
DWORD g_shareResult = ERROR_SUCCESS;
DWORD RecordShare(HANDLE file) noexcept
{
    ++g_shared;
    return file != nullptr ? g_shareResult : ERROR_INVALID_HANDLE;
}

void SetLogSwitch(bool on)
{
    UniqueRegKey key;
    RegCreateKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\KOLBA\\ORVA", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                    nullptr);
    const DWORD one = 1;
    if (on)
        RegSetValueExW(key.get(), L"Q_SIC", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    else
        RegDeleteValueW(key.get(), L"Q_SIC");
}

class LogFileAccess : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeleteFileW(kLogFile.c_str());
        CreateDirectoryW(kFolder.c_str(), nullptr);
        g_shared = 0;
        g_shareResult = ERROR_SUCCESS;
    }
    void TearDown() override
    {
        CloseLog();
        InitLog(nullptr, L"Q_SIC");
        SetLogSwitch(false);
        DeleteFileW(kLogFile.c_str());
        RemoveDirectoryW(kFolder.c_str());
    }
};

UniqueHandle<LocalMemTraits> DescriptorOf(const wchar_t* sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr);
    return UniqueHandle<LocalMemTraits>(descriptor);
}

std::wstring DaclText(const ACL* dacl)
{
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&descriptor, TRUE, const_cast<PACL>(dacl), FALSE);
    LPWSTR text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(&descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                              &text, nullptr))
        return L"?";
    const UniqueHandle<LocalMemTraits> owned(text);
    return text;
}

}  // namespace

TEST_F(LogFileAccess, OnlyAFileThisWriterCreatesGetsTheEntryAndEveryOpenAppends)
{
    {
        const LogFileOpen first = OpenLogFileForAppend(kLogFile.c_str(), RecordShare);
        ASSERT_TRUE(first.file);
        EXPECT_TRUE(first.created);
        EXPECT_EQ(first.shareFault, static_cast<DWORD>(ERROR_SUCCESS));
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(first.file.get(), "one\r\n", 5, &written, nullptr));
    }
    EXPECT_EQ(g_shared, 1);

    // There already: opened as it is, and its lines go after the ones it has.
    {
        const LogFileOpen again = OpenLogFileForAppend(kLogFile.c_str(), RecordShare);
        ASSERT_TRUE(again.file);
        EXPECT_FALSE(again.created);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(again.file.get(), "two\r\n", 5, &written, nullptr));
    }
    EXPECT_EQ(g_shared, 1);
    EXPECT_EQ(testenv::ReadBytes(kLogFile), "one\r\ntwo\r\n");

    // A created file that could not get the entry is still written, and the caller learns why.
    DeleteFileW(kLogFile.c_str());
    g_shareResult = ERROR_NOT_SUPPORTED;
    const LogFileOpen unshared = OpenLogFileForAppend(kLogFile.c_str(), RecordShare);
    EXPECT_TRUE(unshared.file);
    EXPECT_TRUE(unshared.created);
    EXPECT_EQ(unshared.shareFault, static_cast<DWORD>(ERROR_NOT_SUPPORTED));

    // No folder, no file.
    const std::wstring missing = kFolder + L"\\no such folder\\Q_S40IC.LOG";
    const LogFileOpen none = OpenLogFileForAppend(missing.c_str(), RecordShare);
    EXPECT_FALSE(none.file);
    EXPECT_FALSE(none.created);
    EXPECT_EQ(g_shared, 2);
    EXPECT_FALSE(testenv::FileExistsAt(missing));
}

TEST_F(LogFileAccess, TheEntryLetsTheMachinesUsersReadAndAppendBesideTheInheritedEntries)
{
    // What the common application data folder passes on to a new file: full control for the system and the
    // creator, reading for the machine's users.
    const UniqueHandle<LocalMemTraits> inherited =
        DescriptorOf(L"D:AI(A;ID;FA;;;SY)(A;ID;FA;;;S-1-5-21-1-2-3-1001)(A;ID;0x1200a9;;;BU)");
    ASSERT_TRUE(inherited);
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(inherited.get(), &present, &dacl, &defaulted));

    DWORD error = ERROR_SUCCESS;
    const UniqueHandle<LocalMemTraits> merged = WithMachineUsersEntry(dacl, &error);
    ASSERT_TRUE(merged) << error;
    // An explicit entry, in front, for BUILTIN\Users: read data, attributes and rights, append, wait on it;
    // never write over the lines, delete the file or change its rights. The inherited ones stay as they were.
    EXPECT_EQ(DaclText(static_cast<const ACL*>(merged.get())),
              L"D:(A;;0x12008d;;;BU)(A;ID;FA;;;SY)(A;ID;FA;;;S-1-5-21-1-2-3-1001)(A;ID;0x1200a9;;;BU)");
    static_assert((kLogFileUsersAccess & (FILE_WRITE_DATA | DELETE | WRITE_DAC | WRITE_OWNER)) == 0);

    // A file without any DACL gets one that holds the entry alone.
    const UniqueHandle<LocalMemTraits> alone = WithMachineUsersEntry(nullptr, &error);
    ASSERT_TRUE(alone) << error;
    EXPECT_EQ(DaclText(static_cast<const ACL*>(alone.get())), L"D:(A;;0x12008d;;;BU)");
}

TEST_F(LogFileAccess, TheLogFileTheProgramCreatesIsSharedAndAnotherProcessAppendsToIt)
{
    SetLogSwitch(true);
    ASSERT_EQ(InitLog(kLogFile.c_str(), L"Q_SIC"), 1);
    ASSERT_EQ(WriteLog(L"first line"), 1);
    ASSERT_TRUE(testenv::FileExistsAt(kLogFile));

    // Another writer process (another user's, on a shared machine) appends to the file this one created.
    testenv::Process other;
    ASSERT_TRUE(other.Start(testenv::ToolPath(L"log_writer.exe"), L"\"" + kLogFile + L"\" 3 QS_NoSuchStartEvent"));
    const testenv::RunResult result = other.Wait(30000 * testenv::Slowdown());
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0u);
    ASSERT_EQ(WriteLog(L"last line"), 1);

    const std::string content = testenv::ReadBytes(kLogFile);
    EXPECT_NE(content.find("; first line\r\n"), std::string::npos);
    EXPECT_NE(content.find("; seq : 2\r\n"), std::string::npos);
    EXPECT_NE(content.find("; last line\r\n"), std::string::npos);
    // The system took the entry: no line says otherwise.
    EXPECT_EQ(content.find("Log file not shared with the machine's users"), std::string::npos) << content;
}
