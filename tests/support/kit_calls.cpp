#include "support/kit_calls.h"

#include "support/bench.h"

namespace bench {

std::wstring RecordKitCalls(const wchar_t* fileName, const wchar_t* holdEvent, UniqueKernelHandle& hold)
{
    const std::wstring calls = TempFolder() + fileName;
    DeleteFileW(calls.c_str());
    SetEnvironmentVariableW(L"QS_KIT_CALLS", calls.c_str());
    SetEnvironmentVariableW(L"QS_KIT_HOLD", holdEvent);
    hold.reset(CreateEventW(nullptr, TRUE, TRUE, holdEvent));
    return calls;
}

}  // namespace bench
