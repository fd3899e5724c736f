#pragma once
// The two parameter-file layouts this program writes, as pure text, and their byte form on disk
// (UTF-16LE without byte-order mark, followed by one zero character), and the text such a file gives.
#include <cstddef>
#include <vector>

#include "base/bounded_text.h"

// "/P%d \"%s\"\n/O%d \"%s\"\n/M%d \"%s\"\n%s": counts are the texts' lengths; the last line is "/E" for
// the monitoring preferences, empty for the status window.
WideString FormatStatusWindowParams(const wchar_t* printer, const wchar_t* port, const wchar_t* modelId,
                                    bool preferences);

// "%s\n/P \"%s\"\n/M \"%s\"\n/D \"%s\"\n/O \"%s\"": the command's own parameters, then the printer's identity.
WideString FormatSuiteProgramParams(const wchar_t* parameters, const wchar_t* printer, const wchar_t* modelId,
                                    const wchar_t* driver, const wchar_t* port);

std::vector<unsigned char> ParamFileBytes(const WideString& text);

// A parameter file's bytes, which any program may have written, as UTF-16LE text up to the first zero
// character. An odd last byte is read as a character of its own, so the text never reaches past size.
WideString ParamFileText(const unsigned char* data, std::size_t size);
