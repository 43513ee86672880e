// Reads the log that qvtools' record-copydata writes: one line per
// WM_COPYDATA it received, "copydata data=N bytes=B hex=...".
#pragma once
#include <string>
#include <vector>

#include "support/test_support.h"

namespace qvtest {

// The bytes of each WM_COPYDATA whose dwData was data, in the order logged.
inline std::vector<std::string> RecordedCopyData(const std::wstring& log, int data) {
  std::vector<std::string> out;
  const std::string text = ReadFileBytes(log);
  const std::string mark = "copydata data=" + std::to_string(data) + " ";
  for (size_t at = 0; (at = text.find(mark, at)) != std::string::npos;) {
    const size_t hex = text.find("hex=", at) + 4;
    const size_t end = text.find_first_of("\r\n", hex);
    const std::string digits = text.substr(hex, end - hex);
    std::string bytes;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
      bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    out.push_back(bytes);
    at = end;
  }
  return out;
}

}  // namespace qvtest
