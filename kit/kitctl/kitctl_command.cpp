/*
 * Turns the command line into a checked command, and holds the text rules that parsing and the
 * actions share. One table describes the verbs, and both the parser and the help text read it.
 * ParseKitArguments finds the verb's row, sorts the remaining arguments into operands and options,
 * then checks the operand count, the operands and the suite folder, ending with a reason at the
 * first problem. The actions rely on those checks and do not repeat them. Nothing here touches
 * files, the spooler or the registry; the functions only work on text.
 */
#include "kitctl/kitctl_command.h"

#include <array>
#include <cwctype>

namespace {

// What an operand means, which selects its check in CheckOperand. None fills the places a verb
// does not use.
enum class Operand { None, Printer, Port, Program, OrvValue, OnOff };

// Single bits, so a verb's options combine in one number: install allows 1 | 2 = 3.
enum Option : unsigned { kNoOption = 0, kSuite = 1, kFrom = 2 };

// One row per verb. A new verb needs a row here and a case in RunKitCommand.
struct VerbRule {
    const wchar_t* name;
    KitVerb verb;
    // Used places come first and None last, because the parser checks as many places from the
    // front as OperandCount returns.
    std::array<Operand, 2> operands;
    unsigned options;
    const wchar_t* usage;  // the operands and options as the help shows them
    const wchar_t* summary;
};

constexpr Operand kNone = Operand::None;

// clang-format off
const VerbRule kVerbs[] = {
    {L"install", KitVerb::Install, {kNone, kNone}, kSuite | kFrom, L"[--suite FOLDER] [--from FOLDER]",
     L"install the sample driver and the suite's files (again: brings them up to date)"},
    {L"remove", KitVerb::Remove, {kNone, kNone}, kSuite, L"[--suite FOLDER]",
     L"delete the driver's printers, the driver and the suite's files"},
    {L"status", KitVerb::Status, {kNone, kNone}, kSuite, L"[--suite FOLDER]",
     L"print what is installed"},
    {L"add-printer", KitVerb::PrinterAdd, {Operand::Printer, Operand::Port}, kNoOption, L"PRINTER PORT",
     L"add a printer of the kit's driver on a port"},
    {L"rename-printer", KitVerb::PrinterRename, {Operand::Printer, Operand::Printer}, kNoOption, L"PRINTER NEW-NAME",
     L"rename a printer (deleted and added again: port, driver and ORVSetting kept)"},
    {L"delete-printer", KitVerb::PrinterDelete, {Operand::Printer, kNone}, kNoOption, L"PRINTER",
     L"delete a printer"},
    {L"orv-setting", KitVerb::OrvSetting, {Operand::Printer, Operand::OrvValue}, kNoOption, L"PRINTER NUMBER|clear",
     L"set the printer data \"ORVSetting\" (1: monitoring off), or remove it"},
    {L"startup", KitVerb::Startup, {Operand::Printer, Operand::Program}, kNoOption, L"PRINTER PROGRAM",
     L"write the current user's start-up value that starts PROGRAM for the printer with a parameter file"},
    {L"ink-order", KitVerb::InkOrder, {Operand::OnOff, kNone}, kNoOption, L"on|off",
     L"create or delete the driver's ink-ordering key, which shows the ink-ordering menu item"},
    {L"help", KitVerb::Help, {kNone, kNone}, kNoOption, L"",
     L"print this text"},
};
// clang-format on

bool IsAsciiPrintable(wchar_t ch)
{
    // True for codes 33 to 126. The blank is left out, though CheckSuiteFolder reports it earlier
    // with a reason of its own.
    return ch > L' ' && ch < 0x7F;
}

// Empty when the operand is acceptable, else the reason.
std::wstring CheckOperand(Operand kind, const std::wstring& text)
{
    switch (kind) {
        case Operand::Printer:
            if (text.empty()) return L"a printer name must not be empty";
            // The spooler refuses both in a local printer's name.
            if (text.find_first_of(L"\\,") != std::wstring::npos)
                return L"printer name \"" + text + L"\" holds a backslash or a comma";
            return {};
        case Operand::Port:
            return text.empty() ? L"a port name must not be empty" : L"";
        case Operand::Program:
            return text.empty() ? L"a program path must not be empty" : L"";
        case Operand::OrvValue: {
            // Only the verdict matters here; the number is parsed again when the command runs.
            unsigned long value = 0;
            bool clear = false;
            if (ParseOrvValue(text, &value, &clear)) return {};
            return L"\"" + text + L"\" is neither a number (0 to 4294967295) nor \"clear\"";
        }
        case Operand::OnOff:
            return text == L"on" || text == L"off" ? L"" : L"\"" + text + L"\" is neither \"on\" nor \"off\"";
        case Operand::None:
            break;
    }
    return {};
}

std::size_t OperandCount(const VerbRule& rule)
{
    std::size_t count = 0;
    for (Operand kind : rule.operands)
        if (kind != kNone) ++count;
    return count;
}

const VerbRule* FindVerb(const std::wstring& name)
{
    // The match is exact, including case. The pointer stays valid, since the table lives as long
    // as the program.
    for (const VerbRule& rule : kVerbs)
        if (name == rule.name) return &rule;
    return nullptr;
}

// Starts from a fresh result, so a half-filled command never leaves the parser together with an
// error.
KitParseResult Refuse(std::wstring reason)
{
    KitParseResult result;
    result.error = std::move(reason);
    return result;
}

// One trailing backslash is as good as none; the folder is stored without.
std::wstring WithoutTrailingBackslash(std::wstring folder)
{
    while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
    return folder;
}

}  // namespace

KitParseResult ParseKitArguments(const std::vector<std::wstring>& args)
{
    if (args.empty()) return Refuse(L"no command given");
    const VerbRule* rule = FindVerb(args[0]);
    if (rule == nullptr) return Refuse(L"unknown command \"" + args[0] + L"\"");

    KitParseResult result;
    KitCommand& command = result.command;
    command.verb = rule->verb;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::wstring& arg = args[i];
        // Options and operands may come in any order. Text that begins with two hyphens is taken
        // as an option, so a printer of such a name cannot be given.
        if (arg.rfind(L"--", 0) != 0) {
            command.operands.push_back(arg);
            continue;
        }
        const unsigned option = arg == L"--suite" ? kSuite : arg == L"--from" ? kFrom : kNoOption;
        // An unknown option is 0 and shares no bit with any verb, so it is refused by the same
        // test as a known option in the wrong place: remove allows 1, --from is 2, and 1 & 2 is 0.
        if ((rule->options & option) == 0) return Refuse(L"\"" + args[0] + L"\" takes no option \"" + arg + L"\"");
        if (i + 1 >= args.size()) return Refuse(L"option \"" + arg + L"\" needs a folder");
        std::wstring& target = option == kSuite ? command.suiteFolder : command.sourceFolder;
        // An empty folder doubles as "not given yet", which is why an empty argument is refused
        // below.
        if (!target.empty()) return Refuse(L"option \"" + arg + L"\" given twice");
        target = WithoutTrailingBackslash(args[++i]);
        if (target.empty()) return Refuse(L"option \"" + arg + L"\" needs a folder");
    }

    const std::size_t expected = OperandCount(*rule);
    if (command.operands.size() != expected)
        return Refuse(L"\"" + args[0] + L"\" takes " + std::to_wstring(expected) + L" argument(s): " +
                      (expected == 0 ? L"none" : rule->usage) + L", not " + std::to_wstring(command.operands.size()));
    // The count was checked first, so both indexes are valid.
    for (std::size_t i = 0; i < expected; ++i) {
        const std::wstring reason = CheckOperand(rule->operands[i], command.operands[i]);
        if (!reason.empty()) return Refuse(reason);
    }
    // Empty means the option was not given; the action then chooses the folder, and that one is
    // not checked here.
    if (!command.suiteFolder.empty()) {
        const std::wstring reason = CheckSuiteFolder(command.suiteFolder);
        if (!reason.empty()) return Refuse(reason);
    }
    // Set only after the last check, so ok means that the whole command was accepted.
    result.ok = true;
    return result;
}

std::wstring KitUsage()
{
    std::wstring text = L"usage: kitctl COMMAND [ARGUMENTS]\n";
    for (const VerbRule& rule : kVerbs) {
        text += L"  kitctl " + std::wstring(rule.name);
        // A verb without operands and options has an empty usage text, and the test avoids a blank
        // at the end of its line.
        if (rule.usage[0] != L'\0') text += L" " + std::wstring(rule.usage);
        text += L"\n      " + std::wstring(rule.summary) + L"\n";
    }
    text += L"The driver is \"" + std::wstring(kKitDriverName) + L"\" (model " + kKitModelId +
            L"). --suite is the suite's installation folder, by default " + kDefaultSuiteFolder +
            L" (remove and status: the folder the installed driver names); --from is the folder that holds "
            L"the built kit, by default the folder of kitctl.exe.\n"
            L"Exit codes: 0 done, 1 failed, 2 bad arguments.\n";
    return text;
}

std::wstring CheckSuiteFolder(const std::wstring& folder)
{
    const std::wstring quoted = L"installation folder \"" + folder + L"\"";
    // The length test refuses a bare drive such as C:\, which has 3 characters. It also comes
    // first so that the next three characters can be read. A letter beyond ASCII that passes here
    // is caught in the loop.
    const bool absolute = folder.size() > 3 && std::iswalpha(folder[0]) && folder[1] == L':' && folder[2] == L'\\';
    if (!absolute) return quoted + L" is not a full path below a drive (such as C:\\KOLBA\\Kit)";
    for (std::size_t i = 0; i < folder.size(); ++i) {
        const wchar_t ch = folder[i];
        // Each rule follows from how the setup data and the program's menu commands read the folder.
        if (ch == L' ')
            return quoted + L" holds a blank: the program cuts a suite program's command at its first blank";
        if (!IsAsciiPrintable(ch)) return quoted + L" holds a character that the 7-bit setup data cannot carry";
        if (ch == L';') return quoted + L" holds a semicolon, which starts a comment in the setup data";
        if (ch == L'/') return quoted + L" holds a slash: the program splits a document command at its first slash";
        // The colon at index 1 belongs to the drive; one anywhere else is refused.
        if (ch == L'"' || ch == L'*' || ch == L'?' || ch == L'<' || ch == L'>' || ch == L'|' || (ch == L':' && i != 1))
            return quoted + L" holds a character that a Windows path cannot have";
    }
    return {};
}

// Works line by line, with the line ends kept, and returns an empty text when a quoted value grows
// too long. Lines whose first visible character is a semicolon are comments and are copied
// unchanged, placeholders included.
std::string FillSetupData(const std::string& setupTemplate, const std::wstring& suiteFolder, std::wstring* error)
{
    // The folder passed CheckSuiteFolder, so every character is 7-bit.
    const std::string folder(suiteFolder.begin(), suiteFolder.end());
    const std::string placeholder = kSuitePlaceholder;
    std::string filled;
    std::size_t start = 0;
    while (start < setupTemplate.size()) {
        std::size_t end = setupTemplate.find('\n', start);
        // The last line may lack a line break; it then runs to the end of the text.
        end = end == std::string::npos ? setupTemplate.size() : end + 1;
        std::string line = setupTemplate.substr(start, end - start);
        start = end;
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] != ';') {
            for (std::size_t at = line.find(placeholder); at != std::string::npos;
                 at = line.find(placeholder, at + folder.size()))
                line.replace(at, placeholder.size(), folder);
            // Quoted texts become the program's 260-character values.
            for (std::size_t open = line.find('"'); open != std::string::npos; open = line.find('"', open + 1)) {
                const std::size_t close = line.find('"', open + 1);
                if (close == std::string::npos) break;
                // Leaves room for the ending zero: quotes at 10 and 270 enclose 259 characters and
                // pass, at 10 and 271 they enclose 260 and do not. Measured after the replacement,
                // because the folder's length is what varies.
                if (close - open - 1 > 259) {
                    if (error != nullptr)
                        *error = L"installation folder \"" + suiteFolder +
                                 L"\" is too long: a setup-data value would exceed 259 characters";
                    return {};
                }
                // Continues behind the closing quote, so the text between two quoted values is not
                // measured as a value.
                open = close;
            }
        }
        filled += line;
    }
    return filled;
}

bool ParseOrvValue(const std::wstring& text, unsigned long* value, bool* clear)
{
    *value = 0;
    *clear = text == L"clear";
    if (*clear) return true;
    // Ten digits are enough for 4294967295 and cannot overflow the 64-bit sum. Eleven characters
    // are refused even when they are leading zeros.
    if (text.empty() || text.size() > 10) return false;
    unsigned long long number = 0;
    for (const wchar_t ch : text) {
        if (ch < L'0' || ch > L'9') return false;
        // For "42" the sum goes from 0 to 4 and then to 4 * 10 + 2 = 42. Signs and blanks were
        // refused above.
        number = number * 10 + static_cast<unsigned>(ch - L'0');
    }
    // 4294967295 passes and 4294967296 does not. On refusal the value stays 0 and clear stays
    // false.
    if (number > 0xFFFFFFFFull) return false;
    *value = static_cast<unsigned long>(number);
    return true;
}

// Both paths are quoted, so blanks in them do not split the command line. WriteStartup later gets
// the parameter file's name back out of this text, so a change of the format must suit that reader
// too.
std::wstring StartupValueData(const std::wstring& program, const std::wstring& paramFile)
{
    // /EF "HKCU" tells the program that a start-up value names the file, so it keeps the file.
    return L"\"" + program + L"\" /FU \"" + paramFile + L"\" /EF \"HKCU\"";
}
