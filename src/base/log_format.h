#pragma once
// Pure formatting of diagnostic log lines, kept apart from the file handling so it can be tested alone.
#include <cstddef>
#include <cstdint>
#include <string>

// "%04X;%5u:%02u.%03u; ": process id in upper-case hex, then the tick count as minutes, seconds, milliseconds.
std::string FormatLogPrefix(std::uint32_t processId, std::uint32_t tickCount);

// The log is 8-bit text: characters up to U+00FF keep their value, anything else becomes '?'.
std::string NarrowLogText(const wchar_t* text);

std::string FormatLogPlain(const wchar_t* text);
std::string FormatLogStr(const wchar_t* name, const wchar_t* text);
std::string FormatLogNum(const wchar_t* name, std::int32_t number);

// Name of the cross-process lock that the writers of one log file share: "Q_S40IC.LOG.lock." and a hash of
// the upper-cased path, so the same file gives the same name in every process whatever the path's case,
// and the name never holds a backslash or grows too long.
inline constexpr std::size_t kLogLockNameCapacity = 64;
void FormatLogLockName(const wchar_t* path, wchar_t* name, std::size_t capacity);
