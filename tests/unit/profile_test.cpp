// Component lookups of the installed suite, answered from a bench driver's setup data and a model data
// file in an installation folder of the prefix.
#include <gtest/gtest.h>

#include <string>

#include "config/profile.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/popup_probe.h"
#include "support/printers.h"
#include "unit/setup_bytes.h"
#include "utility/uty_call.h"

using namespace testenv;

namespace {

constexpr const wchar_t* kDriver = L"QS Profile Driver";
constexpr const wchar_t* kPrinter = L"QS Profile Printer";
constexpr const wchar_t* kModel = L"M77";

std::string Ascii(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text) out.push_back(static_cast<char>(c));
    return out;
}

// An installation folder of the prefix with a model data file and main programs.
class InstallFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_install = TempFolder() + L"qs_profile_install";
        CreateDirectoryW(m_install.c_str(), nullptr);
        m_datPath = m_install + L"\\MODEL.INI";
        ASSERT_TRUE(WriteBytes(m_datPath,
                               "[M77]\r\nPrnDll=Q_SPRN.DLL\r\nBmpDll=Q_SBMP.DLL\r\nUTILITY=Q_SUTY.EXE\r\n"
                               "[M78]\r\nPrnDll=" +
                                   std::string(259, 'p') + "\r\n"));
        ASSERT_TRUE(WriteBytes(m_install + L"\\Q_S20RN1.EXE", "MZ"));
        ASSERT_TRUE(WriteBytes(m_install + L"\\OWN.EXE", "MZ"));
    }

    std::wstring m_install;
    std::wstring m_datPath;
};

// The same with a bench driver whose setup data names them, and a printer of it.
class Profile : public InstallFolder {
protected:
    void SetUp() override
    {
        InstallFolder::SetUp();
        Install("REGENTER=1,\"InstallPath\",\"" + Ascii(m_install) +
                "\\\"\r\n"
                "REGENTER=1,\"Profile\",\"" +
                Ascii(m_datPath) + "\"\r\n");
        ASSERT_TRUE(AddTestPrinter(kPrinter, L"USB011", kDriver));
    }
    void TearDown() override { DeleteTestPrinter(kPrinter); }

    // Rewrites the setup data: every lookup reads it anew.
    static void Install(const std::string& lines)
    {
        ASSERT_TRUE(InstallTestDriver({kDriver, L"QSPROF", L"", L"", lines}));
    }
};

// The same rules fed setup data as bytes: no driver is installed.
using ProfileRules = InstallFolder;

}  // namespace

TEST_F(Profile, InstallFolderEndsInOneBackslash)
{
    wchar_t out[260];
    ASSERT_EQ(GetInstallPath(out, 260, kDriver, kModel, kPrinter), 1);
    EXPECT_EQ(std::wstring(out), m_install + L"\\");
    Install("REGENTER=1,\"InstallPath\",\"" + Ascii(m_install) + "\"\r\n");
    ASSERT_EQ(GetInstallPath(out, 260, kDriver, kModel, L""), 1);  // by driver, no trailing backslash given
    EXPECT_EQ(std::wstring(out), m_install + L"\\");
    Install("REGENTER=1,\"InstallPath\",\"C:\\no such folder\"\r\n");
    EXPECT_EQ(GetInstallPath(out, 260, kDriver, kModel, kPrinter), 0);
    EXPECT_STREQ(out, L"");
    EXPECT_EQ(GetInstallPath(out, 260, kDriver, L"", kPrinter), 0);  // no model id
}

TEST_F(Profile, ComponentsAndDataFile)
{
    wchar_t out[260];
    ASSERT_EQ(GetDatPath(out, 260, kDriver, kModel, kPrinter), 1);
    EXPECT_EQ(std::wstring(out), m_datPath);
    ASSERT_EQ(GetPrnDllPath(out, 260, kDriver, kModel, kPrinter), 1);
    EXPECT_EQ(std::wstring(out), m_install + L"\\Q_SPRN.DLL");  // existence is not required
    ASSERT_EQ(GetBmpDllPath(out, 260, kDriver, kModel, kPrinter), 1);
    EXPECT_EQ(std::wstring(out), m_install + L"\\Q_SBMP.DLL");
    EXPECT_EQ(GetPrnDllPath(out, 260, kDriver, L"M78", kPrinter), 0);   // a value that fills the buffer
    EXPECT_EQ(GetPrnDllPath(out, 260, kDriver, L"M79", kPrinter), 0);   // no section
    ASSERT_EQ(GetMainExePath(out, 260, kDriver, kModel, kPrinter), 1);  // default name in the folder
    EXPECT_EQ(std::wstring(out), m_install + L"\\Q_S20RN1.EXE");
    EXPECT_EQ(GetDatPath(out, 260, kDriver, L"", kPrinter), 0);
    EXPECT_EQ(GetMainExePath(out, 260, kDriver, L"", kPrinter), 0);
}

TEST_F(Profile, DataFileFallsBackToTheProfileKeyUntested)
{
    Install(
        "REGPATH=2,\"HKEY_LOCAL_MACHINE\\Software\\KOLBA\\ORVA\\Profile\"\r\n"
        "REGENTER=1,\"InstallPath\",\"" +
        Ascii(m_install) +
        "\"\r\n"
        "REGENTER=1,\"Profile\",\"C:\\missing\\MODEL.INI\"\r\n"
        "REGENTER=2,\"M77\",\"C:\\elsewhere\\M77.INI\"\r\n");
    wchar_t out[260];
    ASSERT_EQ(GetDatPath(out, 260, kDriver, kModel, kPrinter), 1);
    EXPECT_STREQ(out, L"C:\\elsewhere\\M77.INI");
    ASSERT_EQ(GetDatPath(out, 260, kDriver, kModel, L""), 1);  // by driver when no printer is named
    EXPECT_STREQ(out, L"C:\\elsewhere\\M77.INI");
    EXPECT_EQ(GetDatPath(out, 260, kDriver, L"M78", kPrinter), 0);
}

TEST_F(Profile, PrinterQueries)
{
    wchar_t driver[260];
    ASSERT_EQ(GetPrinterDriverName(kPrinter, driver, 260), 1);
    EXPECT_STREQ(driver, kDriver);
    EXPECT_EQ(GetPrinterDriverName(L"No Such Printer", driver, 260), 0);
    EXPECT_STREQ(driver, L"");
    wchar_t tiny[4];
    EXPECT_EQ(GetPrinterDriverName(kPrinter, tiny, 4), 0);  // does not fit
    wchar_t model[260];
    EXPECT_EQ(GetModelIDFromDriver(L"", kDriver, model, 260), 1);  // asked by printer only
    EXPECT_STREQ(model, L"");
    EXPECT_EQ(FileExists((m_install + L"\\").c_str()), 0);
    EXPECT_EQ(FileExists(m_install.c_str()), 1);
}

TEST_F(Profile, FileExistsTakesThePathAsAName)
{
    struct Case {
        std::wstring path;
        int entry;  // FileExists
        int file;   // RegularFileExists: a folder is none
    };
    const Case cases[] = {
        {m_datPath, 1, 1},
        {m_install + L"\\model.ini", 1, 1},  // names match without regard to case
        {m_install, 1, 0},
        {m_install + L"\\.", 1, 0},
        {m_install + L"/MODEL.INI", 1, 1},
        {m_install + L"\\*.INI", 0, 0},
        {m_install + L"\\M?DEL.INI", 0, 0},
        {m_install + L"\\*", 0, 0},
        {m_install + L"\\", 0, 0},
        {m_install + L"\\MODEL.INI\\", 0, 0},
        {m_install + L"\\NOT THERE.INI", 0, 0},
        {L"C:", 0, 0},
        {L"", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileExists(c.path.c_str()), c.entry) << Ascii(c.path);
        EXPECT_EQ(RegularFileExists(c.path.c_str()), c.file) << Ascii(c.path);
    }
    EXPECT_EQ(FileExists(nullptr), 0);
    EXPECT_EQ(RegularFileExists(nullptr), 0);
}

TEST_F(ProfileRules, InstallationFolderEndsInOneBackslash)
{
    struct Case {
        std::string values;
        const wchar_t* model;
        int result;
        std::wstring folder;
    };
    const std::wstring folder = m_install + L"\\";
    const Case cases[] = {
        {DriverValue("InstallPath", Ascii(m_install) + "\\"), kModel, 1, folder},
        {DriverValue("InstallPath", Ascii(m_install)), kModel, 1, folder},
        {DriverValue("InstallPath", "DRIVERDIR"), kModel, 1, folder},  // the folder the setup data lies in
        {DriverValue("InstallPath", "C:\\no such folder"), kModel, 0, L""},
        {DriverValue("InstallPath", Ascii(m_install)), L"", 0, L""},  // a model id is required
        {"", kModel, 0, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values);
        const SetupDataSource data = SetupBytes(c.values, m_install);
        wchar_t out[260] = L"stale";
        EXPECT_EQ(GetInstallPath(out, 260, kSetupBytesDriver, c.model, data), c.result);
        EXPECT_EQ(std::wstring(out), c.folder);
    }
    const SetupDataSource data = SetupBytes(DriverValue("InstallPath", Ascii(m_install)), m_install);
    wchar_t out[260];
    EXPECT_EQ(GetInstallPath(out, folder.size() + 1, kSetupBytesDriver, kModel, data), 1);
    EXPECT_EQ(GetInstallPath(out, folder.size(), kSetupBytesDriver, kModel, data), 0);  // does not fit
}

TEST_F(ProfileRules, ProgramsLibrariesAndTheModelDataFile)
{
    const std::string folder = DriverValue("InstallPath", Ascii(m_install));
    struct Case {
        std::string values;
        const wchar_t* model;
        int (*lookup)(wchar_t*, std::size_t, const wchar_t*, const wchar_t*, const SetupDataSource&);
        int result;
        std::wstring path;
    };
    const Case cases[] = {
        // The main program: "Q_SRUN" when that file is there, else Q_S20RN1.EXE in the installation folder.
        {folder + DriverValue("Q_SRUN", Ascii(m_install) + "\\OWN.EXE"), kModel, GetMainExePath, 1,
         m_install + L"\\OWN.EXE"},
        {folder + DriverValue("Q_SRUN", Ascii(m_install) + "\\GONE.EXE"), kModel, GetMainExePath, 1,
         m_install + L"\\Q_S20RN1.EXE"},
        {folder, kModel, GetMainExePath, 1, m_install + L"\\Q_S20RN1.EXE"},
        {DriverValue("Q_SRUN", Ascii(m_install) + "\\GONE.EXE"), kModel, GetMainExePath, 0, L""},
        {folder + DriverValue("Q_SRUN", Ascii(m_install) + "\\OWN.EXE"), L"", GetMainExePath, 0, L""},
        // The model data file: "Profile" when that file is there, else the profile key's value for the model,
        // untested.
        {folder + DriverValue("Profile", Ascii(m_datPath)), kModel, GetDatPath, 1, m_datPath},
        {folder + DriverValue("Profile", "C:\\missing\\MODEL.INI") +
             "REGENTER=3,\"M77\",\"C:\\elsewhere\\M77.INI\"\r\n",
         kModel, GetDatPath, 1, L"C:\\elsewhere\\M77.INI"},
        {"REGENTER=3,\"M77\",\"C:\\elsewhere\\M77.INI\"\r\n", kModel, GetDatPath, 1, L"C:\\elsewhere\\M77.INI"},
        {folder + DriverValue("Profile", "C:\\missing\\MODEL.INI"), kModel, GetDatPath, 0, L""},
        {folder + DriverValue("Profile", Ascii(m_datPath)), L"", GetDatPath, 0, L""},
        // Libraries named in the model's section, placed in the installation folder, present or not.
        {folder + DriverValue("Profile", Ascii(m_datPath)), kModel, GetPrnDllPath, 1, m_install + L"\\Q_SPRN.DLL"},
        {folder + DriverValue("Profile", Ascii(m_datPath)), kModel, GetBmpDllPath, 1, m_install + L"\\Q_SBMP.DLL"},
        {folder + DriverValue("Profile", Ascii(m_datPath)), L"M78", GetPrnDllPath, 0, L""},  // fills the buffer
        {folder + DriverValue("Profile", Ascii(m_datPath)), L"M79", GetBmpDllPath, 0, L""},  // no section
        {DriverValue("Profile", Ascii(m_datPath)), kModel, GetPrnDllPath, 0, L""},           // no folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values);
        const SetupDataSource data = SetupBytes(c.values, m_install);
        wchar_t out[260] = L"stale";
        EXPECT_EQ(c.lookup(out, 260, kSetupBytesDriver, c.model, data), c.result);
        EXPECT_EQ(std::wstring(out), c.path);
    }
}

TEST_F(ProfileRules, MaintenanceItemsNameTheModelsUtility)
{
    const SetupDataSource data = SetupBytes(DriverValue("Profile", Ascii(m_datPath)));
    const SetupDataSource without = SetupBytes("");
    struct Case {
        const SetupDataSource& source;
        const wchar_t* model;
        const wchar_t* command;
        BOOL result;
    };
    const Case cases[] = {
        {data, kModel, L"C:\\suite\\Q_SUTY.EXE /U2", TRUE},
        {data, kModel, L"C:\\suite\\q_suty.exe /U2", FALSE},  // compared exactly
        {data, kModel, L"C:\\suite\\OTHER.EXE", FALSE},
        {data, L"M78", L"C:\\suite\\Q_SUTY.EXE", FALSE},  // no utility for the model
        {data, L"", L"C:\\suite\\Q_SUTY.EXE", FALSE},
        {without, kModel, L"C:\\suite\\Q_SUTY.EXE", FALSE},
    };
    CUtyCall runner;
    for (const auto& c : cases) {
        SCOPED_TRACE(Ascii(c.command));
        EXPECT_EQ(runner.IsUtyCallMenu(kSetupBytesDriver, c.source, c.model, c.command), c.result);
    }
}
