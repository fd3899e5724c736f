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

// The DACL of a file as the system keeps it, as text.
std::wstring KeptDacl(const std::wstring& path)
{
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                              &descriptor) != ERROR_SUCCESS)
        return L"?";
    const UniqueHandle<LocalMemTraits> ownedDescriptor(descriptor);
    LPWSTR text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                              &text, nullptr))
        return L"?";
    const UniqueHandle<LocalMemTraits> ownedText(text);
    return text;
}

}  // namespace

TEST_F(LogFileAccess, TheDescriptorForANewFileLetsTheMachinesUsersReadAndAppendAndLeavesTheRestToTheFolder)
{
    DWORD error = ERROR_SUCCESS;
    const UniqueHandle<LocalMemTraits> descriptor = NewLogFileSecurity(&error);
    ASSERT_TRUE(descriptor) << error;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor.get(), &control, &revision));
    EXPECT_EQ(control & SE_DACL_PROTECTED, 0);  // the folder's inheritable entries are merged in
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor.get(), &present, &dacl, &defaulted));
    ASSERT_TRUE(present && dacl != nullptr);
    ASSERT_EQ(dacl->AceCount, 1);
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, 0, &ace));
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(allowed->Header.AceFlags, 0);  // the file's own, passed on to nothing
    EXPECT_EQ(allowed->Mask, static_cast<DWORD>(FILE_GENERIC_READ | FILE_APPEND_DATA));
    EXPECT_EQ(allowed->Mask & (FILE_WRITE_DATA | DELETE | WRITE_DAC | WRITE_OWNER), 0u);
    PSID users = nullptr;
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    ASSERT_TRUE(AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0, 0, 0,
                                         0, 0, 0, &users));
    EXPECT_TRUE(EqualSid(const_cast<DWORD*>(&allowed->SidStart), users));
    FreeSid(users);
}

TEST_F(LogFileAccess, OnlyAFileTheWriterCreatesGetsTheDescriptorAndEveryOpenAppends)
{
    // What the folder alone gives a new file, to tell the descriptor's mark by.
    const std::wstring plain = kFolder + L"\\plain.log";
    {
        const LogFileOpen open = OpenLogFileForAppend(plain.c_str(), nullptr);
        ASSERT_TRUE(open.file);
        EXPECT_TRUE(open.created);
    }
    const std::wstring folderAlone = KeptDacl(plain);
    DeleteFileW(plain.c_str());

    DWORD error = ERROR_SUCCESS;
    const UniqueHandle<LocalMemTraits> descriptor = NewLogFileSecurity(&error);
    ASSERT_TRUE(descriptor);
    {
        const LogFileOpen first = OpenLogFileForAppend(kLogFile.c_str(), descriptor.get());
        ASSERT_TRUE(first.file);
        EXPECT_TRUE(first.created);
        EXPECT_EQ(first.securityFault, static_cast<DWORD>(ERROR_SUCCESS));
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(first.file.get(), "one\r\n", 5, &written, nullptr));
    }
    // The system took the descriptor as the file was made (Windows keeps the entry; Wine keeps only what its
    // file modes can say, and with the entry its Everyone entry is gone).
    const std::wstring created = KeptDacl(kLogFile);
    EXPECT_NE(created, folderAlone);

    // There already: opened as it is, its rights untouched, and its lines go after the ones it has.
    {
        const LogFileOpen again = OpenLogFileForAppend(kLogFile.c_str(), descriptor.get());
        ASSERT_TRUE(again.file);
        EXPECT_FALSE(again.created);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(again.file.get(), "two\r\n", 5, &written, nullptr));
    }
    EXPECT_EQ(KeptDacl(kLogFile), created);
    EXPECT_EQ(testenv::ReadBytes(kLogFile), "one\r\ntwo\r\n");

    // A descriptor the system refuses still gives the log its file, made with the folder's entries alone, and says
    // why.
    DeleteFileW(kLogFile.c_str());
    SECURITY_DESCRIPTOR refused = {};  // revision 0: no valid descriptor
    {
        const LogFileOpen unshared = OpenLogFileForAppend(kLogFile.c_str(), &refused);
        EXPECT_TRUE(unshared.file);
        EXPECT_TRUE(unshared.created);
        EXPECT_EQ(unshared.securityFault, static_cast<DWORD>(ERROR_UNKNOWN_REVISION));
    }
    EXPECT_EQ(KeptDacl(kLogFile), folderAlone);

    // No folder, no file.
    const std::wstring missing = kFolder + L"\\no such folder\\Q_S40IC.LOG";
    const LogFileOpen none = OpenLogFileForAppend(missing.c_str(), descriptor.get());
    EXPECT_FALSE(none.file);
    EXPECT_FALSE(none.created);
    EXPECT_FALSE(testenv::FileExistsAt(missing));
}

TEST_F(LogFileAccess, TheLogFileTheProgramCreatesIsSharedAndAnotherProcessAppendsToIt)
{
    const std::wstring plain = kFolder + L"\\plain.log";
    {
        const LogFileOpen open = OpenLogFileForAppend(plain.c_str(), nullptr);
        ASSERT_TRUE(open.created);
    }
    const std::wstring folderAlone = KeptDacl(plain);
    DeleteFileW(plain.c_str());

    SetLogSwitch(true);
    ASSERT_EQ(InitLog(kLogFile.c_str(), L"Q_SIC"), 1);
    ASSERT_EQ(WriteLog(L"first line"), 1);
    ASSERT_TRUE(testenv::FileExistsAt(kLogFile));
    EXPECT_NE(KeptDacl(kLogFile), folderAlone);  // made with the entry for the machine's users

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
    // The file got the entry: no line says otherwise.
    EXPECT_EQ(content.find("Log file not shared with the machine's users"), std::string::npos) << content;
}
