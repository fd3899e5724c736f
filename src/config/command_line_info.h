#pragma once
// Switches that the suite's programs pass to one another, on a command line or in a parameter file:
// "/NAME", an optional character count, and a value in double quotes.
#include <cstddef>

#include "base/bounded_text.h"

class CommandLineScanner {
public:
    virtual ~CommandLineScanner() = default;

    // Count of switch k (0 when it has none), or -1 when there is no switch k or it cannot be returned.
    // Both buffers are emptied on -1.
    int GetSwitch(int k, wchar_t* name, std::size_t nameCapacity, wchar_t* value, std::size_t valueCapacity) const;

    WideString m_szCmdLine;
};

// The switches of a scanner's text one after another, in one pass over the text: the n-th Next gives what
// GetSwitch(n - 1) gives, and -1 after the last switch. The scanner's text must outlive the walk and stay
// unchanged.
class SwitchWalk {
public:
    explicit SwitchWalk(const CommandLineScanner& scanner) noexcept;

    int Next(wchar_t* name, std::size_t nameCapacity, wchar_t* value, std::size_t valueCapacity) noexcept;
    // Passes over the next switch without taking it; false when there is none.
    bool Skip() noexcept;

private:
    struct Found;
    bool FindNext(Found& found) noexcept;
    void Toggle() noexcept;
    std::size_t FirstQuoteFrom(std::size_t from) noexcept;
    int Take(const Found& found, wchar_t* name, std::size_t nameCapacity, wchar_t* value,
             std::size_t valueCapacity) noexcept;

    const wchar_t* m_text;
    std::size_t m_length;
    std::size_t m_pos = 0;
    bool m_inQuote = false;
    std::size_t m_lastCount = 0;
    std::size_t m_quoteAt = 0;  // the first quote at or after the last switch whose value was counted
    bool m_quoteKnown = false;
};

class CommandLineInfo : public CommandLineScanner {
public:
    CommandLineInfo();
    explicit CommandLineInfo(const wchar_t* commandLine);
    ~CommandLineInfo() override = default;

    void Reset();
    void ParseSwitch(const wchar_t* name, const wchar_t* value);
    int ParseCommandLine();
    int CompletePrinterInfo();
    int CompleteModelID();
    int DeleteParamFile(const wchar_t* path);

    WideString m_szTempPath;
    int m_fRemove = 0;
    int m_fOptS = 0;
    int m_fOptE = 0;
    int m_fOptC = 0;
    int m_fOptU = 0;
    WideString m_szPrinterName;
    WideString m_szDriverName;
    WideString m_szPortName;
    WideString m_szModelID;
    WideString m_szParamFile;
    WideString m_szOptJ;
    WideString m_szOptQVM;
    int m_fIconInstall = 0;
    int m_IconFrom = 0;
    int m_fOptSPL = 0;
    int m_nOptHWND = 0;
    int m_fOptDP = 0;
    int m_fOptA = 0;
    WideString m_szOptT;
    WideString m_szOptL;
    WideString m_szOptN;
    WideString m_szOptIC;
    WideString m_szOptCN;
    int m_fOptASMRT = 0;
    WideString m_szOptTC;
    int m_fOptPPOP = 0;
    WideString m_szOptX;
    WideString m_szOptPS;
    int m_fOptBSR = 0;
    WideString m_szOptRP;
    int m_fOptTD = 0;

private:
    int ParseCommandLineAt(int depth);
};
