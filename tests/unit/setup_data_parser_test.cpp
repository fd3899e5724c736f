// Setup-data files as bytes, parsed with chosen platform facts.
#include <gtest/gtest.h>

#include <string>

#include "setupdata/setup_data_parser.h"

namespace {

// Runs setup text held in memory through SetupDataFile and the two entry parsers, with no file on
// disk and no dependence on the running Windows version. Parse opens the bytes and collects path
// and value entries, and Describe flattens the values into one string such as "1:Count=#16;", so a
// table row can state its whole expected outcome. The platform facts built here decide which
// conditional lines survive. Field splitting, quote stripping and condition words are also tested
// directly.
PlatformFacts Facts(std::uint32_t platform, std::uint32_t major, std::uint32_t minor)
{
    PlatformFacts facts;
    facts.platformId = platform;
    facts.majorVersion = major;
    facts.minorVersion = minor;
    facts.systemDir = L"C:\\windows\\system32";
    return facts;
}

// The default for Parse: NT platform, version 5.1, which is just new enough to meet WIN2KLATER.
const PlatformFacts kXp = Facts(2, 5, 1);
// Has no trailing backslash; the quoted text after DRIVERDIR+ supplies it.
const WideString kDriverDir = L"C:\\drv\\3";

// Owns the entries, which are read after Parse has destroyed its SetupDataFile, so they must not
// point into that file's text.
struct Parsed {
    std::vector<std::unique_ptr<RegPathEntry>> paths;
    std::vector<std::unique_ptr<RegEnterEntry>> values;
};

// A failed open gives the same empty result as text without entries. Tests that must tell the two
// apart call OpenBytes themselves.
Parsed Parse(const std::string& text, const PlatformFacts& facts = kXp)
{
    Parsed parsed;
    SetupDataFile file;
    if (file.OpenBytes(text.data(), text.size())) {
        ParseRegPathEntries(file, parsed.paths);
        ParseRegEnterEntries(file, kDriverDir, facts, parsed.values);
    }
    return parsed;
}

void AppendLatin1(std::string& out, const WideString& text)
{
    for (wchar_t c : text) out.push_back(static_cast<unsigned>(c) < 0x100 ? static_cast<char>(c) : '?');
}

std::string Describe(const Parsed& parsed)
{
    std::string out;
    for (const auto& v : parsed.values) {
        AppendLatin1(out, v->m_szPathId);
        out.push_back(':');
        AppendLatin1(out, v->m_szValueName);
        out.push_back('=');
        // Type 1 carries text; other types are printed as a number behind '#', so the text "16"
        // and the number 16 cannot be confused.
        if (v->m_dwType == 1) {
            AppendLatin1(out, v->m_szValue);
        } else {
            out.push_back('#');
            out.append(std::to_string(v->m_dwValue));
        }
        out.push_back(';');
    }
    return out;
}

// The two Name lines are adjacent, so the second replaces the first wherever its condition is met.
// Count lists two conditions, of which one is enough, and 0x10 reads as 16.
const char kExample[] =
    "[Install]\n"
    "REGPATH=1,\"HKEY_LOCAL_MACHINE\\Software\\Sample\"\n"
    "REGENTER=1,\"Name\",\"General\",ALL\n"
    "REGENTER=1,\"Name\",\"Special\",WIN2KLATER\n"
    "REGENTER=1,\"Tool\",DRIVERDIR+\"\\TOOL.EXE\"\n"
    "REGENTER=1,\"Count\",0x10,WIN9X,WINNT\n"
    "REGENTER=1,\"Old\",\"x\",WIN9X\n";

}  // namespace

TEST(SetupDataParser, ExampleOnWindowsXp)
{
    const Parsed parsed = Parse(kExample);
    ASSERT_EQ(parsed.paths.size(), 1u);
    EXPECT_EQ(parsed.paths[0]->m_szPathId, L"1");
    EXPECT_EQ(parsed.paths[0]->m_szKeyPath, L"Software\\Sample");
    EXPECT_EQ(Describe(parsed), "1:Name=Special;1:Tool=C:\\drv\\3\\TOOL.EXE;1:Count=#16;");
}

TEST(SetupDataParser, ConditionsFollowTheFacts)
{
    struct Case {
        PlatformFacts facts;
        const char* expected;
    };
    // WIN2KLATER excludes version 5.0 itself, so Name stays General there and becomes Special at
    // 6.1. Old appears only for platform 1.
    const Case cases[] = {
        {Facts(1, 4, 10), "1:Name=General;1:Tool=C:\\drv\\3\\TOOL.EXE;1:Count=#16;1:Old=x;"},
        {Facts(2, 4, 0), "1:Name=General;1:Tool=C:\\drv\\3\\TOOL.EXE;1:Count=#16;"},
        {Facts(2, 5, 0), "1:Name=General;1:Tool=C:\\drv\\3\\TOOL.EXE;1:Count=#16;"},
        {Facts(2, 6, 1), "1:Name=Special;1:Tool=C:\\drv\\3\\TOOL.EXE;1:Count=#16;"},
    };
    for (const auto& c : cases) EXPECT_EQ(Describe(Parse(kExample, c.facts)), c.expected) << c.facts.majorVersion;

    struct Word {
        const wchar_t* word;
        bool win2000;
        bool win7;
    };
    // Words match in any case, and win2000 means 2000 or newer, as it also holds for 6.1. An empty
    // word is not met here, although an empty condition field in a line counts as no condition.
    const Word words[] = {{L"all", true, true},         {L"WinNT40", false, false}, {L"win2000", true, true},
                          {L"WIN2KLATER", false, true}, {L"BUILD32", true, true},   {L"BUILD64", false, false},
                          {L"WIN95", false, false},     {L"", false, false}};
    for (const auto& w : words) {
        EXPECT_EQ(IsConditionMet(w.word, Facts(2, 5, 0)), w.win2000) << w.word;
        EXPECT_EQ(IsConditionMet(w.word, Facts(2, 6, 1)), w.win7) << w.word;
    }
}

TEST(SetupDataParser, LineForms)
{
    const std::string head("[install]\r\nREGPATH=P,\"HKEY_LOCAL_MACHINE\\K\"\r\n");
    // The lines are a std::string, not a pointer, so that a row can contain a zero byte.
    struct Case {
        const char* what;
        std::string lines;
        const char* expected;
    };
    // Comments are cut before quotes are examined, so "x;y" leaves an unclosed quote and the line
    // is dropped. Numbers take their leading digits: 12abc gives 12, abc gives 0, and 0xFFFFFFFF
    // is capped at 2147483647. A duplicate is compared only with the value just before it. The
    // zero-byte row passes its length because a plain literal would end at the zero; 20 characters
    // reach the closing quote but not the newline, so that line also ends with the buffer.
    const Case cases[] = {
        {"CR LF lines and case-insensitive keys", "regenter = P , \"A\" , \"v\" \r\n", "P:A=v;"},
        {"semicolon inside quotes cuts the line", "REGENTER=P,\"A\",\"x;y\"\n", ""},
        {"comment after a value", "REGENTER=P,\"A\",\"v\" ; note\n", "P:A=v;"},
        {"doubled quotes", "REGENTER=P,\"A\",\"say \"\"hi\"\"\"\n", "P:A=say \"hi\";"},
        {"empty fourth field means no condition", "REGENTER=P,\"A\",\"v\",,WIN9X\n", "P:A=v;"},
        {"blanks around plus", "REGENTER=P,\"A\",DRIVERDIR + \"\\x\"\n", ""},
        {"lower-case variable alone", "REGENTER=P,\"A\",driverdir\n", "P:A=C:\\drv\\3;"},
        {"lower-case combined form", "REGENTER=P,\"A\",driverdir+\"\\x\"\n", ""},
        {"system directory", "REGENTER=P,\"A\",SYSTEMDIR+\"\\y.dll\"\n", "P:A=C:\\windows\\system32\\y.dll;"},
        {"number with letters", "REGENTER=P,\"A\",12abc\n", "P:A=#12;"},
        {"letters only", "REGENTER=P,\"A\",abc\n", "P:A=#0;"},
        {"largest number", "REGENTER=P,\"A\",0xFFFFFFFF\n", "P:A=#2147483647;"},
        {"negative number", "REGENTER=P,\"A\",-5\n", "P:A=#-5;"},
        {"missing name", "REGENTER=P,,\"v\"\n", ""},
        {"unquoted name", "REGENTER=P,A,\"v\"\n", ""},
        {"unclosed quote", "REGENTER=P,\"A\",\"v\n", ""},
        {"adjacent duplicate replaced", "REGENTER=P,\"A\",\"1\"\nREGENTER=P,\"A\",\"2\"\n", "P:A=2;"},
        {"non-adjacent duplicates kept", "REGENTER=P,\"A\",\"1\"\nREGENTER=P,\"B\",\"x\"\nREGENTER=P,\"A\",\"2\"\n",
         "P:A=1;P:B=x;P:A=2;"},
        {"case differences are not duplicates", "REGENTER=P,\"A\",\"1\"\nREGENTER=P,\"a\",\"2\"\n", "P:A=1;P:a=2;"},
        {"next section ends Install", "[Other]\nREGENTER=P,\"A\",\"v\"\n", ""},
        {"bytes 0x80 to 0xFF", "REGENTER=P,\"A\",\"\x80\xff\"\n", "P:A=??;"},
        {"zero bytes are skipped", std::string("REGENTER=P,\"A\",\"v\0w\"\n", 20), "P:A=vw;"},
    };
    for (const auto& c : cases) EXPECT_EQ(Describe(Parse(head + c.lines)), c.expected) << c.what;
}

TEST(SetupDataParser, PathLines)
{
    const Parsed parsed = Parse(
        "[Install]\n"
        "REGPATH=1,\"HKEY_CURRENT_USER\\Software\\X\"\n"   // other roots are not represented
        "REGPATH=2,\"hkey_local_machine\\Software\\X\"\n"  // the root is matched exactly
        "REGPATH=3,HKEY_LOCAL_MACHINE\\Software\\X\n"      // must be quoted
        "REGPATH=4,\"HKEY_LOCAL_MACHINE\\\"\n"             // empty key path
        "REGPATH=,\"HKEY_LOCAL_MACHINE\\Software\\X\"\n"   // no identifier
        "REGPATH=\"5\",\"HKEY_LOCAL_MACHINE\\Software\\Y\",extra\n");
    ASSERT_EQ(parsed.paths.size(), 1u);
    // The identifier keeps its quotes, while the key path loses both its quotes and its root. The
    // extra field is ignored.
    EXPECT_EQ(parsed.paths[0]->m_szPathId, L"\"5\"");
    EXPECT_EQ(parsed.paths[0]->m_szKeyPath, L"Software\\Y");
}

TEST(SetupDataParser, FieldsAndQuotes)
{
    struct Case {
        const wchar_t* text;
        std::size_t index;
        const wchar_t* expected;
    };
    // Indexes start at 0. A quoted field keeps its outer quotes, and a doubled quote inside
    // becomes one. Quotes protect a comma only when the field starts with one: after a blank,
    // "x,y" is split at the comma. A field past the end, an empty one and an unclosed one all give
    // an empty string, so callers cannot tell them apart.
    const Case cases[] = {
        {L"a,b,c", 1, L"b"},
        {L"a,b,c", 3, L""},
        {L"\"x,y\",z", 0, L"\"x,y\""},
        {L"\"x,y\",z", 1, L"z"},
        {L"a, \"x,y\"", 1, L" \"x"},
        {L"a,", 1, L""},
        {L"\"a\"\"b\"", 0, L"\"a\"b\""},
        {L"\"open,x", 0, L""},
        {L"", 0, L""},
    };
    for (const auto& c : cases) EXPECT_EQ(SetupDataFile::GetField(c.text, c.index), c.expected) << c.text;

    // Text without a pair of quotes gives an empty string, not the text itself; blanks inside the
    // quotes are kept.
    EXPECT_EQ(SetupDataFile::StripQuotes(L"\"\""), L"");
    EXPECT_EQ(SetupDataFile::StripQuotes(L"\""), L"");
    EXPECT_EQ(SetupDataFile::StripQuotes(L"\" a \""), L" a ");
    EXPECT_EQ(SetupDataFile::StripQuotes(L"abc"), L"");
}

TEST(SetupDataParser, MalformedInputHasADefinedOutcome)
{
    // One huge line, a missing section, an empty buffer and no driver directory.
    std::string huge = "[Install]\nREGPATH=1,\"HKEY_LOCAL_MACHINE\\K\"\nREGENTER=1,\"A\",\"v\"";
    // Adds a million empty fields after the value. The first is the empty condition field, so the
    // value is still accepted.
    huge.append(1000000, ',');
    huge.push_back('\n');
    EXPECT_EQ(Describe(Parse(huge)), "1:A=v;");
    EXPECT_EQ(Describe(Parse("REGENTER=1,\"A\",\"v\"\n")), "");

    SetupDataFile file;
    EXPECT_FALSE(file.OpenBytes("", 0));
    std::vector<std::unique_ptr<RegEnterEntry>> values;
    // The same object opens after the refused empty buffer. The size leaves out the literal's
    // terminator.
    ASSERT_TRUE(file.OpenBytes(kExample, sizeof kExample - 1));
    // An empty driver directory makes the whole call fail, including for lines that do not use
    // DRIVERDIR.
    EXPECT_FALSE(ParseRegEnterEntries(file, L"", kXp, values));

    // Every prefix of the example parses without reading past its end.
    const std::string example = kExample;
    // Starts at 1 because OpenBytes refuses an empty buffer.
    for (std::size_t n = 1; n <= example.size(); ++n) {
        const Parsed parsed = Parse(example.substr(0, n));
        // Five value lines give at most four values, as the two Name lines merge. Four is reached
        // when the cut falls right after "x", which leaves Old without its WIN9X condition.
        EXPECT_LE(parsed.values.size(), 4u);
    }
}

TEST(SetupDataParser, RandomBytesNeverBreakTheParser)
{
    // Deterministic noise built from the format's own characters, so lines, quotes and fields all occur.
    const char alphabet[] = "[]=,\";\r\n \t0xADRIVERDIRSYSTEMDIR+REGPATHREGENTERInstallHKEY_LOCAL_MACHINE\\\x80\xff";
    // The fixed seed makes a failure repeatable; the state runs on across rounds, so they do not
    // repeat the same bytes.
    std::uint32_t state = 12345;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = "[Install]\n";
        // Lengths run from 1 to 400 and start over every 400 rounds.
        const std::size_t length = 1 + round % 400;
        for (std::size_t i = 0; i < length; ++i) {
            state = state * 1103515245u + 12345u;
            // Uses the upper bits, as the low bits of such a generator repeat after short cycles.
            // The modulus leaves out the alphabet's terminating zero.
            bytes.push_back(alphabet[(state >> 16) % (sizeof alphabet - 1)]);
        }
        const Parsed parsed = Parse(bytes);
        // Noise may well form valid lines, so the number of values is left open; what must hold is
        // that none lacks a path identifier or a name.
        for (const auto& v : parsed.values) {
            EXPECT_FALSE(v->m_szPathId.empty());
            EXPECT_FALSE(v->m_szValueName.empty());
        }
    }
}
