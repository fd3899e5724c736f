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

SuiteProgramFile ChooseSuiteProgramFile(const CommandParts& parts, bool fullyQualified, const FileTest& isFile)
{
    if (!fullyQualified) return SuiteProgramFile::Resolve;
    if (isFile(parts.program)) return SuiteProgramFile::Exact;
    const WideString& rest = parts.parameters;
    for (std::size_t end = rest.find(L' ');; end = rest.find(L' ', end + 1)) {
        if (isFile(parts.program + L' ' + rest.substr(0, end))) return SuiteProgramFile::Exact;
        if (end == WideString::npos) return SuiteProgramFile::Resolve;
    }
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
