#pragma once
// kitctl's command line as data, and the pure rules kitctl applies to its texts: no Windows calls here,
// so tests reach every case directly.
#include <string>
#include <vector>

// The kit installs one sample driver under a fixed name; its setup data names it in every key path.
inline constexpr const wchar_t* kKitDriverName = L"KOLBA Kit Driver";
inline constexpr const wchar_t* kKitModelId = L"KIT-M1";
inline constexpr const wchar_t* kDefaultSuiteFolder = L"C:\\KOLBA\\Kit";
// The placeholder of the setup-data template that stands for the suite's installation folder.
inline constexpr const char* kSuitePlaceholder = "@SUITE@";

enum class KitVerb {
    Help,
    Install,
    Remove,
    Status,
    // Not AddPrinter and DeletePrinter: the spooler's header makes those names macros.
    PrinterAdd,
    PrinterRename,
    PrinterDelete,
    OrvSetting,
    Startup,
    InkOrder,
};

struct KitCommand {
    KitVerb verb = KitVerb::Help;
    std::vector<std::wstring> operands;  // in the order the verb's usage names them
    std::wstring suiteFolder;            // --suite; empty: the verb's default
    std::wstring sourceFolder;           // --from; empty: the folder kitctl.exe lives in
};

struct KitParseResult {
    bool ok = false;
    KitCommand command;
    std::wstring error;  // why the arguments were refused
};

// The arguments after the program name.
KitParseResult ParseKitArguments(const std::vector<std::wstring>& args);
std::wstring KitUsage();

// Empty when the folder can serve as the suite's installation folder, else the reason it cannot.
std::wstring CheckSuiteFolder(const std::wstring& folder);

// The setup-data template with the installation folder filled in outside comment lines. Fails (empty
// result, reason in *error) when a quoted text would exceed the program's 259 characters.
std::string FillSetupData(const std::string& setupTemplate, const std::wstring& suiteFolder, std::wstring* error);

// "clear", or a decimal number up to 4294967295.
bool ParseOrvValue(const std::wstring& text, unsigned long* value, bool* clear);

// Data of a start-up registration value that starts the program with a parameter file.
std::wstring StartupValueData(const std::wstring& program, const std::wstring& paramFile);
