#include "frame/menu_command_text.h"

#include <cwctype>

namespace {

WideString TrimRight(const WideString& text)
{
    std::size_t end = text.size();
    while (end > 0 && std::iswspace(text[end - 1])) --end;
    return text.substr(0, end);
}

WideString Trim(const WideString& text)
{
    std::size_t start = 0;
    while (start < text.size() && std::iswspace(text[start])) ++start;
    return TrimRight(text.substr(start));
}

// Whether the last name of a path has an extension; a name that ends in a dot counts as having one.
bool HasExtension(const WideString& path)
{
    const std::size_t dot = path.rfind(L'.');
    const std::size_t separator = path.find_last_of(L"\\/");
    return dot != WideString::npos && (separator == WideString::npos || dot > separator);
}

// Whether a name ends at the blank before rest: what follows is a switch, a separator or nothing. A name never
// ends in a blank, so a blank before a separator cannot be part of a folder's name.
bool NameEndsBefore(const WideString& rest)
{
    const std::size_t next = rest.find_first_not_of(L' ');
    return next == WideString::npos || rest[next] == L'/' || rest[next] == L'\\';
}

}  // namespace

CommandParts SplitShellCommand(const WideString& command)
{
    CommandParts parts;
    if (const std::size_t bar = command.find(L'|'); bar != WideString::npos) {
        parts.program = command.substr(0, bar);
        parts.parameters = command.substr(bar + 1);
    } else if (const std::size_t slash = command.find(L'/'); slash != WideString::npos) {
        parts.program = command.substr(0, slash);
        parts.parameters = command.substr(slash);
    } else {
        parts.program = command;
    }
    parts.program = Trim(parts.program);
    parts.parameters = Trim(parts.parameters);
    return parts;
}

CommandParts SplitDriverUpdateCommand(const WideString& command)
{
    CommandParts parts;
    const std::size_t slash = command.find(L'/');
    if (slash == WideString::npos) {
        parts.program = command;
        return parts;
    }
    parts.program = TrimRight(command.substr(0, slash));
    parts.parameters = command.substr(slash);
    return parts;
}

bool SplitAtFirstBlank(const WideString& command, CommandParts* parts)
{
    const std::size_t blank = command.find(L' ');
    if (blank == WideString::npos) return false;
    parts->program = command.substr(0, blank);
    parts->parameters = command.substr(blank + 1);
    return true;
}

SuiteProgramFound FindSuiteProgram(const WideString& command, bool fullyQualified, const FileTest& isFile,
                                   SuiteProgram* found)
{
    if (!fullyQualified) {
        CommandParts parts;
        const bool blank = SplitAtFirstBlank(command, &parts);
        *found = blank ? SuiteProgram{parts.program, parts.parameters, true} : SuiteProgram{command, {}, false};
        return SuiteProgramFound::SystemSearch;
    }
    // Longest first: the whole text, then the text before each blank from the last to the first.
    for (std::size_t end = command.size(); end != WideString::npos && end > 0; end = command.rfind(L' ', end - 1)) {
        const WideString program = command.substr(0, end);
        const bool atBlank = end < command.size();
        const WideString rest = atBlank ? command.substr(end + 1) : WideString();
        if (program.back() == L' ') continue;  // a name never ends in a blank
        if (isFile(program)) {
            *found = {program, rest, atBlank};
            return SuiteProgramFound::File;
        }
        if (!HasExtension(program) && NameEndsBefore(rest) && isFile(program + L".exe")) {
            *found = {program + L".exe", rest, atBlank};
            return SuiteProgramFound::File;
        }
    }
    return SuiteProgramFound::None;
}

WideString FormatDriverUpdateCommand(const WideString& format, const WideString& folder)
{
    WideString out;
    bool folderUsed = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const wchar_t c = format[i];
        const wchar_t next = i + 1 < format.size() ? format[i + 1] : L'\0';
        if (c == L'%' && next == L'%') {
            out += L'%';
            ++i;
        } else if (c == L'%' && next == L's' && !folderUsed) {
            out += folder;
            folderUsed = true;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}
