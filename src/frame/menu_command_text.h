#pragma once
// Pure reading of the command texts of the driver's extra menu items.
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
// Exact for a program given by full path that names an existing file, and for one whose path goes on after
// the blank ("C:\Program" before "Files\Prog\Order.exe /MENU": the first word of the parameters holds a
// backslash), so that a path cut at its blank fails to start instead of starting "C:\Program.exe".
SuiteProgramFile ChooseSuiteProgramFile(const CommandParts& parts, bool fullyQualified, bool existingFile);

// The driver-update command text is a format with one text argument: its first "%s" receives the folder and
// "%%" stands for "%". Everything else, any other conversion or a further "%s" included, is literal text, so
// a command can never make the formatting read or write beyond that one argument.
WideString FormatDriverUpdateCommand(const WideString& format, const WideString& folder);
