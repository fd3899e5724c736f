// Commands 900 and 901 start the suite's main program (the kit's stand-in, which records what it got)
// with a parameter file that names the printer.
#include <gtest/gtest.h>

#include <cstdio>

#include "config/param_file_layout.h"
#include "support/kit_calls.h"
#include "support/paths.h"
#include "support/printers.h"
#include "support/process.h"
#include "support/program_log.h"

using namespace testenv;

namespace {

constexpr const wchar_t* kPrinter = L"Bench Launch";

std::string Hex(const std::vector<unsigned char>& bytes)
{
    std::string out;
    char two[3];
    for (unsigned char b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        out += two;
    }
    return out;
}

class Launch : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnableLog();
        ResetLog();
        ASSERT_TRUE(m_printer.Add(L"USB014"));
        m_frame = m_program.Start(L"/P \"Bench Launch\"");
        ASSERT_NE(m_frame, nullptr);
    }

    // The stand-in main program's record line, once it has written one.
    std::vector<std::string> WaitForMainProgram() { return m_calls.WaitFor("Q_S20RN1.EXE"); }

    // Ended in reverse order: the program closes before its printer is deleted and the recorders stop.
    RecordedKitCalls m_calls{L"qs_launch_calls.txt"};
    TestPrinter m_printer{kPrinter};
    RunningInstance m_program;
    HWND m_frame = nullptr;
};

}  // namespace

TEST_F(Launch, StatusWindowAndPreferencesGetTheirParameterFiles)
{
    struct Case {
        WPARAM command;
        bool preferences;
    };
    for (const Case c : {Case{900, false}, Case{901, true}}) {
        m_calls.Clear();
        PostMessageW(m_frame, WM_COMMAND, c.command, 0);
        const std::vector<std::string> got = WaitForMainProgram();
        ASSERT_GE(got.size(), 8u) << c.command;
        EXPECT_EQ(got[1].rfind("/FU \"", 0), 0u) << got[1];  // what follows the program name
        EXPECT_NE(got[1].find("\\Q_S"), std::string::npos) << got[1];
        const WideString expected = FormatStatusWindowParams(kPrinter, L"USB014", L"1234", c.preferences);
        EXPECT_EQ(got[2], Hex(ParamFileBytes(expected)));
        EXPECT_EQ(got[3], "Bench Launch");
        EXPECT_EQ(got[4], "USB014");
        EXPECT_EQ(got[5], "1234");
        EXPECT_EQ(got[7], c.preferences ? "/E" : "");
    }
    EXPECT_EQ(CountLogLines(m_program.Id(), "CMainFrame::StartORVExe"), 2);
}

TEST_F(Launch, MissingMainProgramIsReportedAndLeavesNoFile)
{
    const std::wstring program = DriverDirectory() + L"\\Q_S20RN1.EXE";
    const std::wstring aside = program + L".aside";
    ASSERT_TRUE(MoveFileExW(program.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING));
    PostMessageW(m_frame, WM_COMMAND, 901, 0);
    HWND box = nullptr;
    for (int attempt = 0; attempt < 200 && box == nullptr; ++attempt) {
        box = FindWindowW(L"#32770", L"KOLBA Lumetra 3");
        if (box == nullptr) Sleep(50);
    }
    MoveFileExW(aside.c_str(), program.c_str(), MOVEFILE_REPLACE_EXISTING);
    ASSERT_NE(box, nullptr);
    wchar_t text[256] = {};
    GetWindowTextW(GetDlgItem(box, 0xFFFF), text, 256);
    EXPECT_STREQ(text, L"\r\nUnable to open Monitoring Preferences window for this printer.");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(CountLogLines(m_program.Id(), "CMainFrame::StartORVExe"), 0);  // nothing was written or started
}
