#include "base/strings.h"

#include <windows.h>

#include <algorithm>

namespace {
bool IsTrimmed(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }
}  // namespace

std::wstring TrimWhitespace(const std::wstring& text) {
  size_t b = 0, e = text.size();
  while (b < e && IsTrimmed(text[b])) ++b;
  while (e > b && IsTrimmed(text[e - 1])) --e;
  return text.substr(b, e - b);
}

std::vector<std::wstring> SplitString(const std::wstring& text, wchar_t separator) {
  std::vector<std::wstring> pieces;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(separator, start);
    if (at == std::wstring::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

std::wstring CutUnits(const std::wstring& text, size_t max) {
  if (text.size() <= max) return text;
  size_t n = max;
  if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  return text.substr(0, n);
}

std::wstring ToLower(const std::wstring& text) {
  std::wstring out = text;
  // CharLowerBuffW takes a DWORD length; lower very long texts in pieces.
  size_t done = 0;
  while (done < out.size()) {
    DWORD n = static_cast<DWORD>(std::min<size_t>(out.size() - done, 0x40000000));
    CharLowerBuffW(out.data() + done, n);
    done += n;
  }
  return out;
}

std::wstring LowerFileName(const std::wstring& path) {
  size_t at = path.find_last_of(L"\\/");
  return ToLower(at == std::wstring::npos ? path : path.substr(at + 1));
}

bool TrayKeyProgram(const std::wstring& key, std::wstring& program) {
  size_t bar = key.find(L'|');
  if (bar == std::wstring::npos || bar == 0 || bar + 1 >= key.size() || key[bar + 1] == L'{')
    return false;
  program = key.substr(0, bar);
  return true;
}
