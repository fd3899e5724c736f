#pragma once
// Reader of a driver's setup-data file: lines, comments, sections, keys and comma-separated fields.
// Pure logic over bytes (only Open touches the file system), so tests and fuzzers can reach all of it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/bounded_text.h"

// Value types, numbered as the registry numbers them.
inline constexpr std::uint32_t kSetupString = 1;
inline constexpr std::uint32_t kSetupNumber = 4;

class ByteReader {
public:
    virtual ~ByteReader() = default;

    void Assign(const void* bytes, std::size_t size);
    // Takes the bytes over without copying them; room for one more byte must be reserved already.
    void Adopt(std::vector<unsigned char>&& bytes) noexcept;
    void Clear();
    bool AtEnd() const { return m_nPos >= m_nSize; }
    // The next byte as a 16-bit character, sign-extended as the file format defines (0x80 -> U+FF80).
    wchar_t Next();
    void Rewind() { m_nPos = 0; }
    std::size_t Size() const { return m_nSize; }

private:
    std::vector<unsigned char> m_bytes;  // one zero byte beyond the data
    std::size_t m_nSize = 0;
    std::size_t m_nPos = 0;
};

// A setup-data file is a small text file; a larger one is not read at all (answered as unreadable).
inline constexpr std::size_t kMaxSetupDataBytes = 16u * 1024u * 1024u;

// Reads size bytes of an open file (a HANDLE) from its current position into bytes, with room reserved for one
// more; false when a read fails, there is no memory, the size is over the limit, or the file ends sooner (then
// GetLastError is ERROR_SUCCESS: it was cut while it was read).
bool ReadFileBytes(void* file, std::uint64_t size, std::vector<unsigned char>& bytes);

class SetupDataFile {
public:
    virtual ~SetupDataFile() = default;

    bool Open(const wchar_t* path);
    bool OpenBytes(const void* bytes, std::size_t size);
    // The same for a block read into a vector with room for one more byte, taken over without a copy.
    bool OpenOwnedBytes(std::vector<unsigned char>&& bytes) noexcept;
    void Close();

    bool ReadLine(WideString& line);
    bool NextLine(WideString& line);
    bool FindSection(const wchar_t* name);
    bool GetKeyValue(const wchar_t* key, WideString& value);

    static WideString GetField(const WideString& text, std::size_t index);
    static std::vector<WideString> SplitFields(const WideString& text);
    static WideString StripQuotes(const WideString& text);
    static std::uint32_t GetValueType(const WideString& text);

private:
    ByteReader m_reader;
};

// Shared text helpers of the format: white space is blank, tab, CR, LF, VT and FF; case folding is ASCII.
WideString TrimSetupText(const WideString& text);
bool EqualsNoCaseAscii(const WideString& a, const WideString& b);
WideString UpperAscii(const WideString& text);
