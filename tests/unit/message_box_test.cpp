/*
 * Runs IsRtlString over a table of texts: a Hebrew or Arabic letter anywhere gives 1, while null,
 * empty text, Latin letters and Arabic-Indic digits alone give 0.
 */
#include <gtest/gtest.h>

#include "frame/main_frame.h"

TEST(IsRtlString, FindsRightToLeftLetters)
{
    struct Case {
        const wchar_t* text;
        int expected;
    };
    const Case cases[] = {
        {nullptr, 0},
        {L"", 0},
        {L"Printer 1", 0},
        {L"\u00c9tat", 0},
        {L"\u0637\u0627\u0628\u0639\u0629", 1},          // Arabic
        {L"Printer \u05de\u05d3\u05e4\u05e1\u05ea", 1},  // Hebrew after Latin
        {L"\u0661\u0662", 0},                            // Arabic-Indic digits are not letters
    };
    for (const auto& c : cases) EXPECT_EQ(IsRtlString(c.text), c.expected);
}
