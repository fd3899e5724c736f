#include "record/call_record.h"

#include <windows.h>

#include <string>

#include "base/named_lock.h"
#include "base/unique_handle.h"

namespace {

std::wstring Environment(const wchar_t* name)
{
    const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0) return {};
    std::wstring value(needed, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), needed));
    return value;
}

void AppendUtf8(std::string& out, const wchar_t* text)
{
    if (text == nullptr || *text == L'\0') return;
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(length));
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data() + start, length, nullptr, nullptr);
    out.pop_back();  // the terminator
}

}  // namespace

void RecordCall(std::initializer_list<const wchar_t*> fields) noexcept
{
    try {
        const std::wstring path = Environment(L"QS_KIT_CALLS");
        if (path.empty()) return;
        std::string line;
        for (const wchar_t* field : fields) {
            if (!line.empty()) line += '\t';
            AppendUtf8(line, field);
        }
        line += '\n';
        // Append-only access places each write at the end, but Wine does not make the seek and the write one
        // step between processes: two programs recording at once could overwrite each other's line. The
        // recorders of all kit programs therefore take turns.
        const NamedLock turn(L"Local\\QsKitCallsFile", 5000);
        UniqueKernelHandle file(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return;
        DWORD written = 0;
        WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    } catch (...) {
        // Out of memory: the call goes unrecorded, which the test reports.
    }
}

bool IsRecordingCalls() noexcept
{
    return GetEnvironmentVariableW(L"QS_KIT_CALLS", nullptr, 0) > 1;
}

void WaitWhileHeld() noexcept
{
    try {
        const std::wstring name = Environment(L"QS_KIT_HOLD");
        if (name.empty()) return;
        UniqueKernelHandle event(OpenEventW(SYNCHRONIZE, FALSE, name.c_str()));
        // The limit keeps a test that forgot to release from hanging the program for good.
        if (event) WaitForSingleObject(event.get(), 120000);
    } catch (...) {
    }
}
