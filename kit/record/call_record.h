#pragma once
// How the kit's libraries show a test what the program called: one line per call in a file the test names.
//
//   QS_KIT_CALLS  full path of the calls file. Each call appends one UTF-8 line: the export's name and its
//                 text arguments, separated by tabs, ended by "\n". Unset: nothing is written.
//   QS_KIT_HOLD   name of an event. A maintenance function that runs waits, after writing its line, until
//                 that event is signalled (at most two minutes). Unset or no such event: no wait.
#include <initializer_list>

void RecordCall(std::initializer_list<const wchar_t*> fields) noexcept;
// True when QS_KIT_CALLS names a calls file.
bool IsRecordingCalls() noexcept;
void WaitWhileHeld() noexcept;
