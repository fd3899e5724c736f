#pragma once
// Which start-up registration belongs to a parameter file. Values under the user's Run key are written by
// any program, so each is read as the command line it is: a value names a parameter file only when its
// "/FU" switch, read the way this program reads its own command line, is exactly that path. Pure logic:
// the registry is reached through RunValueSource.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/bounded_text.h"

// A command line holds at most 32,767 characters with its terminating zero.
inline constexpr std::size_t kMaxCommandLineChars = 32766;

// The path after the last "/FU" of a start-up command line (a later switch overrides an earlier one, as
// for the program that the line starts). False, with path empty, when it names none, the path does not
// fit capacity, or the text is longer than kMaxCommandLineChars.
bool ParamFileOfRunValue(const wchar_t* commandLine, wchar_t* path, std::size_t capacity);

// True when the command line's parameter file is exactly paramFile.
bool RunValueNamesParamFile(const wchar_t* commandLine, const wchar_t* paramFile);

enum class RunValueRead {
    Read,        // name and data hold the value
    Unreadable,  // this value could not be read; the ones after it still can
    End,         // no value at this index or after it
};

class RunValueSource {
public:
    virtual ~RunValueSource() = default;
    virtual RunValueRead Read(std::uint32_t index, WideString& name, WideString& data) = 0;
};

// The name of the first value, in enumeration order, that names paramFile; none for an empty paramFile.
// A value that cannot be read, or that names something else, never ends the search.
std::optional<WideString> FindRunValueNaming(RunValueSource& values, const wchar_t* paramFile);
