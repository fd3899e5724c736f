#pragma once
// What kitctl does in the prefix: files, the spooler and the registry. Progress goes to stdout; a failure
// comes back as its reason for the caller to print.
#include <cstdio>
#include <string>

#include "kitctl/kitctl_command.h"

// Empty when the command succeeded, else why it failed.
std::wstring RunKitCommand(const KitCommand& command);

// UTF-8 on the byte stream, so a Unix terminal or a test reads any printer name.
void WriteText(std::FILE* stream, const std::wstring& text);
