#include "support/kit_calls.h"

#include "support/files.h"
#include "support/paths.h"
#include "support/text.h"

namespace testenv {

RecordedKitCalls::RecordedKitCalls(const wchar_t* fileName, const wchar_t* holdEvent) : m_path(TempFolder() + fileName)
{
    DeleteFileW(m_path.c_str());
    SetEnvironmentVariableW(L"QS_KIT_CALLS", m_path.c_str());
    if (holdEvent != nullptr) {
        SetEnvironmentVariableW(L"QS_KIT_HOLD", holdEvent);
        m_hold.reset(CreateEventW(nullptr, TRUE, TRUE, holdEvent));
    }
}

RecordedKitCalls::~RecordedKitCalls()
{
    if (m_hold) SetEvent(m_hold.get());
    SetEnvironmentVariableW(L"QS_KIT_CALLS", nullptr);
    SetEnvironmentVariableW(L"QS_KIT_HOLD", nullptr);
    DeleteFileW(m_path.c_str());
}

void RecordedKitCalls::Clear() const
{
    DeleteFileW(m_path.c_str());
}

std::vector<std::string> RecordedKitCalls::WaitFor(const std::string& component, DWORD timeoutMs) const
{
    return WaitForRecordedCall(m_path, component, timeoutMs);
}

std::vector<std::string> WaitForRecordedCall(const std::wstring& callsFile, const std::string& component,
                                             DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        const std::string text = ReadBytes(callsFile);
        const std::size_t at = text.find(component + "\t");
        const std::size_t end = at == std::string::npos ? std::string::npos : text.find('\n', at);
        if (end != std::string::npos) return SplitText(text.substr(at, end - at), '\t');
        if (GetTickCount64() >= deadline) return {};
        Sleep(50);
    }
}

}  // namespace testenv
