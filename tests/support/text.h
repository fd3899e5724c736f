#pragma once
// Text helpers of the tests' own.
#include <string>
#include <vector>

namespace testenv {

std::string Narrow(const std::wstring& text);  // Latin-1 view, as the log writes it
// The parts of a line between separators (an empty line gives one empty part).
std::vector<std::string> SplitText(const std::string& line, char separator);

}  // namespace testenv
