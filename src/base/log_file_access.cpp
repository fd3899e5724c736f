#include "base/log_file_access.h"

#include <aclapi.h>

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE OpenForAppend(const wchar_t* path, DWORD moreAccess, DWORD disposition) noexcept
{
    // Append access without write access asks the system to put every write at the end of the file.
    return CreateFileW(path, FILE_APPEND_DATA | SYNCHRONIZE | moreAccess, kShareAll, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

UniqueHandle<LocalMemTraits> WithMachineUsersEntry(const ACL* dacl, DWORD* error) noexcept
{
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID users = nullptr;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0, 0,
                                  0, &users)) {
        *error = GetLastError();
        return UniqueHandle<LocalMemTraits>();
    }
    EXPLICIT_ACCESSW entry = {};
    entry.grfAccessPermissions = kLogFileUsersAccess;
    entry.grfAccessMode = GRANT_ACCESS;
    entry.grfInheritance = NO_INHERITANCE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_ALIAS;
    entry.Trustee.ptstrName = static_cast<LPWSTR>(users);
    PACL merged = nullptr;
    *error = SetEntriesInAclW(1, &entry, const_cast<PACL>(dacl), &merged);
    FreeSid(users);
    return UniqueHandle<LocalMemTraits>(*error == ERROR_SUCCESS ? merged : nullptr);
}

DWORD ShareWithMachineUsers(HANDLE file) noexcept
{
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD error =
        GetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) return error;
    const UniqueHandle<LocalMemTraits> ownedDescriptor(descriptor);
    const UniqueHandle<LocalMemTraits> merged = WithMachineUsersEntry(dacl, &error);
    if (!merged) return error;
    // Only the DACL is set, and it stays open to inheritance: the entries the folder passes on stay beside it.
    return SetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
                           nullptr, nullptr, static_cast<PACL>(merged.get()), nullptr);
}

LogFileOpen OpenLogFileForAppend(const wchar_t* path, ShareNewLogFile share) noexcept
{
    LogFileOpen result;
    result.file.reset(OpenForAppend(path, 0, OPEN_EXISTING));
    if (result.file || GetLastError() != ERROR_FILE_NOT_FOUND) return result;

    // The creator of a file may read and change its rights, unless the folder's inherited entries say otherwise:
    // then the file is still made, with the folder's rights alone, and the caller learns why.
    result.file.reset(OpenForAppend(path, READ_CONTROL | WRITE_DAC, CREATE_NEW));
    DWORD shareFault = ERROR_SUCCESS;
    if (!result.file && GetLastError() == ERROR_ACCESS_DENIED) {
        shareFault = ERROR_ACCESS_DENIED;
        result.file.reset(OpenForAppend(path, 0, CREATE_NEW));
    }
    if (!result.file) {
        // Another writer created it a moment ago: its creator gives it the entry.
        if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS)
            result.file.reset(OpenForAppend(path, 0, OPEN_EXISTING));
        return result;
    }
    result.created = true;
    result.shareFault = shareFault != ERROR_SUCCESS ? shareFault : share(result.file.get());
    return result;
}
