#pragma once
// A per-process cache of parsed setup-data files, keyed by the file's identity (path, size, last-write
// time, and what a writer cannot set back: the change time and the file's volume and index): a question whose
// file is unchanged costs neither a read nor a parse. A file changed so recently that a rewrite within the file
// system's timestamp resolution could keep its identity is not yet stable and is read again at the next question.
//
// Finding the file takes the spooler's answers about the printer's driver. Within one operation (a
// SetupDataOperation scope: a start-up, one window message) a location the spooler gave is reused; one it
// could not give is asked again at the next question, so a passing fault does not empty the whole
// operation. Outside any operation every question asks again. Within an operation a settled file's identity is
// also checked once, at its first question: every later answer of the operation about that file, by printer or
// by driver, comes from that one parse. A file that changed too recently is looked at again at every question,
// and so is one the spooler named but that is not there (a driver update replacing it): its location is asked
// again.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/bounded_text.h"
#include "setupdata/driver_file_locator.h"

struct OperationLocations;

// Marks one operation. Each scope is an operation of its own, also one that begins inside another on the same
// thread (a message dispatched by a modal loop while a handler runs): it asks again what it needs, and the
// outer operation's answers come back when it ends. Answers are kept per thread.
class SetupDataOperation {
public:
    SetupDataOperation() noexcept;
    ~SetupDataOperation();
    SetupDataOperation(const SetupDataOperation&) = delete;
    SetupDataOperation& operator=(const SetupDataOperation&) = delete;

private:
    friend struct OperationAccess;
    SetupDataOperation* m_pOuter;
    std::unique_ptr<OperationLocations> m_pLocations;  // made at the operation's first question
    std::uint64_t m_settleDeadline = 0;                // GetTickCount64 time; 0 until the operation first waits
    DriverRecordScope m_driverRecords;                 // the printers' driver records read in this operation
};

// Collects, while it lives, why answers of this thread came back empty: a caller that gets nothing can tell a
// setting that is not there from setup data that cannot be read now (lookup_fault.h). Records nest; a fault
// is noted in every record that is alive.
//
// It also notes answers that rested on setup data a driver update may still be writing: a file changed within
// the time stamps' resolution, an empty file, one that changed while it was read, or one the spooler names
// that is not there. Such data proves nothing absent; a caller that would withdraw on it waits until it has
// settled and asks again, or ends without withdrawing.
class SetupDataFaultRecord {
public:
    SetupDataFaultRecord() noexcept;
    ~SetupDataFaultRecord();
    SetupDataFaultRecord(const SetupDataFaultRecord&) = delete;
    SetupDataFaultRecord& operator=(const SetupDataFaultRecord&) = delete;

    // The error of the first passing fault met, ERROR_SUCCESS when every empty answer was definite.
    DWORD PassingError() const noexcept { return m_passingError; }
    void Note(DWORD error) noexcept;

    bool Unsettled() const noexcept { return m_settledAt != 0; }
    // The system time (FILETIME units) by which all unsettled data met can have stayed unchanged long enough.
    std::uint64_t SettledAt() const noexcept { return m_settledAt; }
    void NoteUnsettled(std::uint64_t settledAt) noexcept;
    // Forgets what was noted, for the next round of questions.
    void Clear() noexcept;

private:
    SetupDataFaultRecord* m_pOuter;
    DWORD m_passingError = ERROR_SUCCESS;
    std::uint64_t m_settledAt = 0;
};

// After answers that rested on unsettled setup data (the record says so): sleeps until that data can have
// settled, clears the record and returns true, so the caller asks again. The current operation may wait a few
// seconds in all; false, without sleeping, once that would be exceeded or outside any operation.
bool WaitForSetupDataToSettle(SetupDataFaultRecord& faults);
inline constexpr DWORD kSettleWaitBoundMs = 6000;
// The shortest pause between two rounds: an empty file that is already old gets no earlier settle time.
inline constexpr DWORD kSettleMinPauseMs = 500;

// The answer to one question, remembered with the parse it came from (a question asked again of an unchanged
// file is not looked up again); empty when the file cannot be found or read or holds no such string value.
WideString CachedAnswerByPrinter(const wchar_t* printer, const wchar_t* keyPath, const wchar_t* valueName);
WideString CachedAnswerByDriver(const wchar_t* driver, const wchar_t* keyPath, const wchar_t* valueName);

// For tests: forget everything; how many times a setup-data file was read from disk so far.
void ClearSetupDataCache();
unsigned SetupDataFileReads();
// For tests: a function called at the two moments a writer can slip in while a file is read, stage 1 after its
// identity was first looked at and stage 2 after the reading handle took it, so a test can rewrite the file there.
void SetSetupDataReadHookForTests(void (*hook)(int stage));

// The pure rules.
struct FileIdentity {
    WideString path;
    std::uint64_t size = 0;
    std::uint64_t lastWrite = 0;  // FILETIME units
    // Copy tools and driver packages restore the last-write time; the system sets these itself. A file system
    // that keeps no change time reports 0, and then size and last-write time decide as before.
    std::uint64_t changeTime = 0;  // FILETIME units
    std::uint32_t volumeSerial = 0;
    std::uint64_t fileIndex = 0;  // a file replaced by another under the same name gets another index
};
bool SameFile(const FileIdentity& a, const FileIdentity& b) noexcept;
// The identity of the file at path; false when there is no file (a folder is none: ERROR_FILE_NOT_FOUND) or
// it cannot be asked, with GetLastError telling which.
bool ReadFileIdentity(const WideString& path, FileIdentity* identity);
// The latest moment the file is known to have been changed: its last-write or its change time.
std::uint64_t LastChange(const FileIdentity& identity) noexcept;
// Seconds of last-write timestamps that a file system may not tell apart (FAT keeps two).
inline constexpr std::uint64_t kTimestampResolution = 2ull * 10000000ull;
// When data last changed at lastChange, and first seen with that identity at firstSeen, can be trusted by its
// identity: the resolution after its last change, or after it was first seen where the change is dated later
// (a clock ahead, a copied time stamp), so that such a file settles too.
std::uint64_t SettlesAt(std::uint64_t lastChange, std::uint64_t firstSeen) noexcept;
// A file read at readTime can be trusted by its identity afterwards only when it had settled by then.
bool IsStableAfterRead(std::uint64_t lastChange, std::uint64_t firstSeen, std::uint64_t readTime) noexcept;

// A file's bytes with its identity before and after they were read, all through one handle: a writer that
// truncates and rewrites the file meanwhile shows as a difference between the two.
struct FileSnapshot {
    FileIdentity before;
    FileIdentity after;
    std::vector<unsigned char> bytes;  // with room for one more byte
};
// False when the file cannot be opened or read (GetLastError tells why; ERROR_SUCCESS when it ended sooner than
// its size said) or is larger than a setup-data file may be (ERROR_FILE_TOO_LARGE).
bool ReadFileSnapshot(const WideString& path, FileSnapshot* snapshot);
