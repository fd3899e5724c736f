#include <gtest/gtest.h>

#include "base/log_format.h"

TEST(LogFormat, PrefixTable)
{
    struct Case {
        std::uint32_t pid;
        std::uint32_t tick;
        const char* expected;
    };
    const Case cases[] = {
        {0x0A3C, 74045678u, "0A3C; 1234:05.678; "},
        {0x1, 3723004u, "0001;   62:03.004; "},
        {0x12345, 0u, "12345;    0:00.000; "},
        {0xFFFFFFFFu, 0xFFFFFFFFu, "FFFFFFFF;71582:47.295; "},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatLogPrefix(c.pid, c.tick), c.expected) << c.tick;
}

TEST(LogFormat, TextForms)
{
    EXPECT_EQ(FormatLogPlain(L"CTrayIconApp::InitInstance"), "CTrayIconApp::InitInstance\n");
    EXPECT_EQ(FormatLogStr(L"cmdInfo.m_szPrinterName", L"P1"), "cmdInfo.m_szPrinterName : P1\n");
    EXPECT_EQ(FormatLogNum(L"result", -1), "result : -1\n");
    EXPECT_EQ(FormatLogNum(L"n", INT32_MIN), "n : -2147483648\n");
}

TEST(LogFormat, CharactersBeyondLatin1BecomeQuestionMarks)
{
    EXPECT_EQ(NarrowLogText(L"Caf\u00e9 \u00ff\u0100\u05d0\u4e2d"), "Caf\xe9 \xff???");
    EXPECT_EQ(NarrowLogText(nullptr), "");
}
