#pragma once
// The kit's recorders, pointed at by the test process and inherited by the programs it starts.
#include <string>

#include "base/unique_handle.h"

namespace bench {

// A fresh calls file in the temporary folder named by QS_KIT_CALLS, and the event named by QS_KIT_HOLD, created
// set (the kit's maintenance functions return at once; reset, they wait until it is set again). Returns the
// calls file's path; hold is null when the event could not be made.
std::wstring RecordKitCalls(const wchar_t* fileName, const wchar_t* holdEvent, UniqueKernelHandle& hold);

}  // namespace bench
