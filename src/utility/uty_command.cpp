#include "utility/uty_command.h"

#include <climits>
#include <cwchar>

#include "base/bounded_text.h"

namespace {

constexpr UtilityExportRow kExports[] = {
    {1, "UtPrintNozzleTestPatternW", true, L"Enter pfPrintNozzleW", L"Exit pfPrintNozzleW"},
    {2, "UtCleanHeadW", true, L"Enter pfCleaningW", L"Exit pfCleaningW"},
    {3, "UtAlignGapW", true, L"Enter pfAlignGapW", L"Exit pfAlignGapW"},
    {4, "WndInkReplacementW", false, nullptr, nullptr},
    {5, "UtInkReplacementW", false, nullptr, nullptr},
    {6, "UtSetupW", false, nullptr, nullptr},
    {7, "UtAbsInkRepW", false, nullptr, nullptr},
    {8, "UtSetupfromOrvW", false, nullptr, nullptr},
    {9, "UtAlignCutterW", false, nullptr, nullptr},
    {10, "UtCleanCutterW", false, nullptr, nullptr},
    {11, "UtAutoCleanHeadW", true, L"Enter pfAutoCleanHeadW", L"Exit pfAutoCleanHeadW"},
    {12, "UtSetupAutoCleanHeadW", false, nullptr, nullptr},
    {13, "WndMaintenanceTankReplacementW", false, nullptr, nullptr},
};

constexpr const wchar_t* kUtySwitch = L" /U";

// wcstol's reading of a signed decimal, with the result clamped to the 32-bit range wherever long is wider.
int ReadSignedDecimal(const wchar_t* text) noexcept
{
    wchar_t* end = nullptr;
    const long value = std::wcstol(text, &end, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

bool BuildUtySemaphoreName(const wchar_t* printer, wchar_t* name, std::size_t capacity) noexcept
{
    if (!JoinBounded(name, capacity, kUtySemaphorePrefix, printer != nullptr ? printer : L"")) return false;
    for (wchar_t* c = name; *c != L'\0'; ++c)
        if (*c == L'\\') *c = L'/';
    return true;
}

bool BuildMachineUtyLockName(const wchar_t* printer, wchar_t* name, std::size_t capacity) noexcept
{
    wchar_t sessionName[kTextCapacity];
    if (BuildUtySemaphoreName(printer, sessionName, kTextCapacity) &&
        JoinBounded(name, capacity, kGlobalNamespacePrefix, sessionName))
        return true;
    if (capacity > 0) name[0] = L'\0';
    return false;
}

UtyCommandResult ParseUtyCommand(const wchar_t* command, wchar_t* libraryPath, std::size_t capacity,
                                 int* number) noexcept
{
    if (libraryPath != nullptr && capacity > 0) libraryPath[0] = L'\0';
    const wchar_t* at = command != nullptr ? std::wcsstr(command, kUtySwitch) : nullptr;
    if (at == nullptr) return UtyCommandResult::NoSwitch;
    const auto length = static_cast<std::size_t>(at - command);
    if (libraryPath == nullptr || length >= capacity) return UtyCommandResult::PathTooLong;
    std::wmemcpy(libraryPath, command, length);
    libraryPath[length] = L'\0';
    *number = ReadSignedDecimal(at + std::wcslen(kUtySwitch));
    return UtyCommandResult::Ok;
}

const UtilityExportRow* FindUtilityExport(int number) noexcept
{
    for (const auto& row : kExports)
        if (row.number == number) return &row;
    return nullptr;
}
