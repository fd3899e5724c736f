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

// How a suite program's quoted name is handed to the system.
enum class SuiteProgramFile {
    Resolve,  // the system resolves it as for any command line, adding ".exe" to a name without an extension
    Exact,    // exactly the named file, without any extension added
};
// Whether a path names an existing file.
using FileTest = std::function<bool(const WideString& path)>;
// Exact for a program given by full path that names an existing file, and for a path cut at its blank: the
// program, the blank and the parameters up to a later blank or their end name an existing file ("C:\Program"
// before "Files\Prog\Order.exe /MENU"), so that it fails to start instead of starting "C:\Program.exe".
// Parameters that merely hold a backslash ("/FILE=C:\x", "\\srv\share") leave the name to the system.
SuiteProgramFile ChooseSuiteProgramFile(const CommandParts& parts, bool fullyQualified, const FileTest& isFile);

// The driver-update command text is a format with one text argument: its first "%s" receives the folder and
// "%%" stands for "%". Everything else, any other conversion or a further "%s" included, is literal text, so
// a command can never make the formatting read or write beyond that one argument.
WideString FormatDriverUpdateCommand(const WideString& format, const WideString& folder);
