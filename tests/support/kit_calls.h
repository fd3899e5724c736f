#pragma once
// The kit's recorders, pointed at by the test process and inherited by the programs it starts.
#include <windows.h>

#include <string>
#include <vector>

#include "base/unique_handle.h"

namespace testenv {

// While it lives, the kit's components record their calls in a fresh file in the temporary folder (named by
// QS_KIT_CALLS) and, given a hold event, wait on it (QS_KIT_HOLD; created set, so the maintenance functions
// return at once; reset, they wait until it is set again). On destruction the event is set, so nothing is
// left waiting, the variables are removed and the file is deleted.
class RecordedKitCalls {
public:
    explicit RecordedKitCalls(const wchar_t* fileName, const wchar_t* holdEvent = nullptr);
    ~RecordedKitCalls();
    RecordedKitCalls(const RecordedKitCalls&) = delete;
    RecordedKitCalls& operator=(const RecordedKitCalls&) = delete;

    const std::wstring& Path() const { return m_path; }
    HANDLE Hold() const { return m_hold.get(); }  // null without a hold event, or when it could not be made
    // Deletes what has been recorded so far: from here on the file holds only what follows.
    void Clear() const;
    // The first line recorded by the component, split at its tabs, once it has been written; empty at the
    // deadline.
    std::vector<std::string> WaitFor(const std::string& component, DWORD timeoutMs = 10000) const;

private:
    std::wstring m_path;
    UniqueKernelHandle m_hold;
};

// The kit's calls file (QS_KIT_CALLS): the first line recorded by the component, split at its tabs, once it has
// been written; empty at the deadline.
std::vector<std::string> WaitForRecordedCall(const std::wstring& callsFile, const std::string& component,
                                             DWORD timeoutMs = 10000);

}  // namespace testenv
