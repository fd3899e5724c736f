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

// The driver-update command text is a format with one text argument: its first "%s" receives the folder and
// "%%" stands for "%". Everything else, any other conversion or a further "%s" included, is literal text, so
// a command can never make the formatting read or write beyond that one argument.
WideString FormatDriverUpdateCommand(const WideString& format, const WideString& folder);
