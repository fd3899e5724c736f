// The switch scanner over a table of texts: every switch it yields, in order, up to the end (-1).
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "config/command_line_info.h"

namespace {

// The count is the number written after the name or, without one, the length of the value.
// Equality covers all three fields, so whole lists can be compared at once.
struct Switch {
    std::wstring name;
    std::wstring value;
    int count;
    bool operator==(const Switch& other) const
    {
        return name == other.name && value == other.value && count == other.count;
    }
};

// GoogleTest finds this by argument-dependent lookup and prints a readable switch when a
// comparison fails.
void PrintTo(const Switch& s, std::ostream* os)
{
    *os << "{" << ::testing::PrintToString(s.name) << ", " << ::testing::PrintToString(s.value) << ", " << s.count
        << "}";
}

// Buffers start dirty: the scanner must empty them itself, and must leave both empty on -1. Walking the
// switches in one pass gives each one exactly as asking for it by its index.
std::vector<Switch> ScanAll(const std::wstring& text)
{
    CommandLineScanner scanner;
    scanner.m_szCmdLine = text;
    SwitchWalk walk(scanner);
    std::vector<Switch> found;
    // There is no upper bound: only -1 ends the loop, so a scanner that never returned it would
    // hang here.
    for (int k = 0;; ++k) {
        wchar_t name[kTextCapacity] = L"dirty";
        wchar_t value[kTextCapacity] = L"dirty";
        const int count = scanner.GetSwitch(k, name, kTextCapacity, value, kTextCapacity);
        wchar_t walkName[kTextCapacity] = L"dirty";
        wchar_t walkValue[kTextCapacity] = L"dirty";
        EXPECT_EQ(walk.Next(walkName, kTextCapacity, walkValue, kTextCapacity), count) << k;
        // Also compared on the final step, so the walk has to empty its buffers at the end just as
        // GetSwitch does.
        EXPECT_EQ(std::wstring(walkName) + L"|" + walkValue, std::wstring(name) + L"|" + value) << k;
        if (count == -1) {
            EXPECT_EQ(name[0], L'\0');
            EXPECT_EQ(value[0], L'\0');
            return found;
        }
        found.push_back({name, value, count});
    }
}

// The longest value that is accepted, and one character more, which is not.
const std::wstring k259(259, L'v');
const std::wstring k260(260, L'v');

}  // namespace

TEST(CommandLineScanner, SwitchTable)
{
    struct Case {
        const char* what;
        std::wstring text;
        std::vector<Switch> expected;
    };
    // A count takes exactly that many characters, quotes and slashes included: /P5 "a"/"b" gives
    // a"/"b. A count that runs past the end gives an empty value but keeps the number. A new
    // switch needs a blank or a closing quote before its slash, so /R/S yields only R. Too long a
    // value ends the scan and hides the switches behind it, whereas too long a name becomes empty
    // and the scan goes on.
    const Case cases[] = {
        {"empty", L"", {}},
        {"no switch", L"P \"x\"", {}},
        {"counted", L"/P12 \"Printer Name\"", {{L"P", L"Printer Name", 12}}},
        {"uncounted gives its length", L"/P \"Printer Name\"", {{L"P", L"Printer Name", 12}}},
        {"count after blank", L"/P 3 \"abcdef\"", {{L"P", L"abc", 3}}},
        {"flag alone", L"/R", {{L"R", L"", 0}}},
        {"case kept in name", L"/Qvm \"x\"", {{L"Qvm", L"x", 1}}},
        {"name ends at digit", L"/PS \"x\" /P1 \"y\"", {{L"PS", L"x", 1}, {L"P", L"y", 1}}},
        {"flags without blank", L"/R/S", {{L"R", L"", 0}}},
        {"flags with blank", L"/R /S", {{L"R", L"", 0}, {L"S", L"", 0}}},
        {"tab and line ends separate",
         L"/R\t/S\r\n/C\n/U",
         {{L"R", L"", 0}, {L"S", L"", 0}, {L"C", L"", 0}, {L"U", L"", 0}}},
        {"value ends, next slash follows", L"/P \"a\"/O \"b\"", {{L"P", L"a", 1}, {L"O", L"b", 1}}},
        {"slash inside quotes", L"/P \"a/b\" /O \"c\"", {{L"P", L"a/b", 3}, {L"O", L"c", 1}}},
        {"counted quote inside", L"/p3 \"a\"b\" /O \"c\"", {{L"p", L"a\"b", 3}, {L"O", L"c", 1}}},
        {"counted quote and slash inside", L"/P5 \"a\"/\"b\" /O \"c\"", {{L"P", L"a\"/\"b", 5}, {L"O", L"c", 1}}},
        {"counted value past the end", L"/P9 \"abc\"", {{L"P", L"", 9}}},
        {"counted without quote", L"/P1\nabc /R", {}},
        {"count beyond any text saturates", L"/P99999999999 \"x\"", {{L"P", L"", INT_MAX}}},
        {"259 characters", L"/P \"" + k259 + L"\" /O \"c\"", {{L"P", k259, 259}, {L"O", L"c", 1}}},
        {"260 characters stop", L"/O \"c\" /P \"" + k260 + L"\" /D \"d\"", {{L"O", L"c", 1}}},
        {"260 counted characters stop", L"/P260 \"" + k260 + L"\" /D \"d\"", {}},
        {"79-character name", L"/" + std::wstring(79, L'N') + L" \"x\"", {{std::wstring(79, L'N'), L"x", 1}}},
        {"over-long name matches nothing",
         L"/" + std::wstring(100, L'P') + L" \"x\" /O \"y\"",
         {{L"", L"x", 1}, {L"O", L"y", 1}}},
        {"byte-order mark first", L"\uFEFF/P \"x\"", {{L"P", L"x", 1}}},
    };
    for (const Case& c : cases) EXPECT_EQ(ScanAll(c.text), c.expected) << c.what;
}

// The capacities include the terminating zero: "PS" needs 3 and "abc" needs 4, so the first row
// just fits and each of the others is one short.
TEST(CommandLineScanner, BuffersThatCannotHoldTheSwitchGiveMinusOne)
{
    CommandLineScanner scanner;
    scanner.m_szCmdLine = L"/PS \"abc\"";
    struct Case {
        std::size_t nameCapacity;
        std::size_t valueCapacity;
        int expected;
    };
    const Case cases[] = {{3, 4, 3}, {2, 4, -1}, {3, 3, -1}};
    for (const Case& c : cases) {
        wchar_t name[8] = L"dirty";
        wchar_t value[8] = L"dirty";
        EXPECT_EQ(scanner.GetSwitch(0, name, c.nameCapacity, value, c.valueCapacity), c.expected)
            << c.nameCapacity << "/" << c.valueCapacity;
        // Both buffers must be emptied, even the one that was large enough.
        if (c.expected == -1) {
            EXPECT_EQ(std::wstring(name) + value, L"");
        }
    }
}
