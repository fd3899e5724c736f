#pragma once
// Pure formatting of diagnostic log lines, kept apart from the file handling so it can be tested alone.
#include <cstdint>
#include <string>

// "%04X;%5u:%02u.%03u; ": process id in upper-case hex, then the tick count as minutes, seconds, milliseconds.
std::string FormatLogPrefix(std::uint32_t processId, std::uint32_t tickCount);

// The log is 8-bit text: characters up to U+00FF keep their value, anything else becomes '?'.
std::string NarrowLogText(const wchar_t* text);

std::string FormatLogPlain(const wchar_t* text);
std::string FormatLogStr(const wchar_t* name, const wchar_t* text);
std::string FormatLogNum(const wchar_t* name, std::int32_t number);
