#include "base/log_file_access.h"

#include "base/security_text.h"

namespace {

HANDLE OpenForAppend(const wchar_t* path, DWORD disposition, PSECURITY_DESCRIPTOR security) noexcept
{
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, security, FALSE};
    // Append access without write access asks the system to put every write at the end of the file.
    return CreateFileW(path, FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       security != nullptr ? &attributes : nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool AlreadyThere(DWORD error) noexcept
{
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

// The system would not take the descriptor itself; any other failure (access denied, a file pending deletion, a
// sharing violation) is no reason to make the file without it: that line is lost and the next one tries again.
bool DescriptorRefused(DWORD error) noexcept
{
    return error == ERROR_INVALID_SECURITY_DESCR || error == ERROR_UNKNOWN_REVISION || error == ERROR_INVALID_ACL ||
           error == ERROR_INVALID_SID || error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED;
}

}  // namespace

UniqueHandle<LocalMemTraits> NewLogFileSecurity(DWORD* error) noexcept
{
    return SecurityFromText(kNewLogFileSecurity, error);
}

LogFileOpen OpenLogFileForAppend(const wchar_t* path, PSECURITY_DESCRIPTOR forNewFile) noexcept
{
    LogFileOpen result;
    result.file.reset(OpenForAppend(path, OPEN_EXISTING, nullptr));
    if (result.file || GetLastError() != ERROR_FILE_NOT_FOUND) return result;

    result.file.reset(OpenForAppend(path, CREATE_NEW, forNewFile));
    if (!result.file && forNewFile != nullptr && DescriptorRefused(GetLastError())) {
        // A descriptor the system does not take (a volume without rights, say) must not cost the log its file:
        // it is made with the folder's entries alone, and the caller learns why.
        result.securityFault = GetLastError();
        result.file.reset(OpenForAppend(path, CREATE_NEW, nullptr));
    }
    if (result.file) {
        result.created = true;
        return result;
    }
    result.securityFault = ERROR_SUCCESS;
    // Another writer created it a moment ago, with the same entries.
    if (AlreadyThere(GetLastError())) result.file.reset(OpenForAppend(path, OPEN_EXISTING, nullptr));
    return result;
}
