// libFuzzer target: any bytes as the values of the user's Run key, which any program may write. The
// input is UTF-16LE units; U+FFFF separates values, and within a value U+FFFE separates name and data.
// The first value's data is the parameter file looked for; a value starting with U+FFFD cannot be read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "config/run_value_scan.h"

namespace {

struct Value {
    bool readable = true;
    WideString name;
    WideString data;
};

class FuzzValues final : public RunValueSource {
public:
    explicit FuzzValues(const std::vector<Value>& values) : m_values(values) {}
    RunValueRead Read(std::uint32_t index, WideString& name, WideString& data) override
    {
        if (index >= m_values.size()) return RunValueRead::End;
        if (!m_values[index].readable) return RunValueRead::Unreadable;
        name = m_values[index].name;
        data = m_values[index].data;
        return RunValueRead::Read;
    }

private:
    const std::vector<Value>& m_values;
};

std::vector<Value> SplitValues(const std::uint8_t* data, std::size_t size)
{
    std::vector<Value> values(1);
    bool inData = false;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const auto unit = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
        Value& current = values.back();
        if (unit == 0xFFFF) {
            values.emplace_back();
            inData = false;
        } else if (unit == 0xFFFE) {
            inData = true;
        } else if (unit == 0xFFFD && current.name.empty() && !inData) {
            current.readable = false;
        } else if (unit != 0) {
            (inData ? current.data : current.name).push_back(unit);
        }
    }
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<Value> values = SplitValues(data, size);
    const WideString paramFile = values.front().data;
    FuzzValues source(values);
    const std::optional<WideString> found = FindRunValueNaming(source, paramFile.c_str());
    wchar_t path[kTextCapacity];
    bool named = false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        ParamFileOfRunValue(values[i].data.c_str(), path, kTextCapacity);
        const bool names = values[i].readable && RunValueNamesParamFile(values[i].data.c_str(), paramFile.c_str());
        // The scan answers with the first value that names the file, and with none when none does.
        if (names && !named) {
            if (!found || *found != values[i].name) std::abort();
            named = true;
        }
    }
    if (!named && found) std::abort();
    wchar_t tight[4];
    for (const Value& value : values) ParamFileOfRunValue(value.data.c_str(), tight, 4);
    return 0;
}
