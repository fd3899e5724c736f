#pragma once
// Pure reading of the command texts of the driver's extra menu items.
#include <functional>

#include "base/bounded_text.h"

struct CommandParts {
    WideString program;
    WideString parameters;
};

// A program or document for the shell: split at the first "|" (dropped), else before the first "/" (kept with
// the parameters), else the whole text; both parts trimmed of white space.
CommandParts SplitShellCommand(const WideString& command);

// The driver-update command after formatting: the program before the first "/" without trailing white space,
// the rest unchanged as its parameters.
CommandParts SplitDriverUpdateCommand(const WideString& command);

// A suite program: the text before the first blank, and everything after it; no blank, no parameters.
bool SplitAtFirstBlank(const WideString& command, CommandParts* parts);

// Whether a path names an existing file.
using FileTest = std::function<bool(const WideString& path)>;

// The program a suite command with a blank names, and the text after it.
struct SuiteProgram {
    WideString program;          // the file to start, or the name the system searches for
    WideString parameters;       // everything after the program's blank, unchanged
    bool withParameters = true;  // false: the whole command is the program, started without a parameter file
};
enum class SuiteProgramFound {
    File,          // an existing file, started as exactly that file
    SystemSearch,  // a name without its folder, found by the system's search as for any command line
    None,          // nothing the command names exists: nothing is started
};
// A command given by full path may have blanks in its path ("C:\Program Files\...") as well as between the
// program and its parameters. The program is the longest text before a blank (or the whole text) that names an
// existing file, so neither "C:\Program" nor "C:\Program.exe" can stand in for a longer program that is there.
// A name without an extension is the system's name with ".exe" added only where it cannot go on past its
// blank (what follows is a switch, a separator or nothing): otherwise "C:\Program" before "Files\..." would
// start C:\Program.exe whenever the named program is missing. A command that is not a full path names its
// program before the first blank and leaves the rest to the system's search.
SuiteProgramFound FindSuiteProgram(const WideString& command, bool fullyQualified, const FileTest& isFile,
                                   SuiteProgram* found);

// The driver-update command text is a format with one text argument: its first "%s" receives the folder and
// "%%" stands for "%". Everything else, any other conversion or a further "%s" included, is literal text, so
// a command can never make the formatting read or write beyond that one argument.
WideString FormatDriverUpdateCommand(const WideString& format, const WideString& folder);
