#pragma once
// Spooler: drivers of our own in the prefix's driver directory, each with a data file that names its setup-data
// file and helper library (the kit's), and printers that use them.
#include <windows.h>

#include <string>
#include <utility>

namespace testenv {

struct TestDriver {
    std::wstring name;
    std::wstring fileBase;       // BASE.DAT (data file), BASE.INF (setup data)
    std::wstring modelId;        // "ModelID" in the setup data; empty for none
    std::wstring helperLibrary;  // "QVAUDF01" in the data file; empty means the default Q_DAUDF1.DLL
    std::string extraSetup;      // further lines of the setup data's "Install" section
};
std::wstring TestDriverName();  // the usual test driver: model id "1234", working helper library
std::wstring DriverDirectory();
bool InstallTestDriver(const TestDriver& driver);
bool EnsureTestDriver();
bool AddTestPrinter(const std::wstring& printer, const std::wstring& port,
                    const std::wstring& driver = TestDriverName());
void DeleteTestPrinter(const std::wstring& printer);
// A test printer, deleted when the guard ends (after the programs of the test that are guards declared after it).
class TestPrinter {
public:
    explicit TestPrinter(std::wstring name) : m_name(std::move(name)) {}
    ~TestPrinter() { DeleteTestPrinter(m_name); }
    TestPrinter(const TestPrinter&) = delete;
    TestPrinter& operator=(const TestPrinter&) = delete;
    bool Add(const std::wstring& port, const std::wstring& driver = TestDriverName())
    {
        return AddTestPrinter(m_name, port, driver);
    }

private:
    std::wstring m_name;
};
bool SetPrinterDword(const std::wstring& printer, const std::wstring& name, DWORD value);

// While it lives, the named program (a file name such as L"Q_S40IC.EXE") cannot load the local spooler (a
// per-program DLL override of the prefix), as while the spooler is not running: spooler calls fail with
// RPC_S_SERVER_UNAVAILABLE. Wine's spooler client tries the load again at every call while it failed, so
// End() lets a program that is running find the spooler at its next call.
class SpoolerDown {
public:
    explicit SpoolerDown(const std::wstring& program);
    ~SpoolerDown();
    SpoolerDown(const SpoolerDown&) = delete;
    SpoolerDown& operator=(const SpoolerDown&) = delete;
    void End();

private:
    std::wstring m_key;
};

}  // namespace testenv
