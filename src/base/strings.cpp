#include "base/strings.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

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

namespace {

// Digits of the base only, no blank, sign or prefix; saturates once the value
// can no longer be a code point, so a long run of digits cannot wrap around.
uint32_t ParseReference(const std::wstring& s, size_t from, size_t to, int base) {
  uint32_t v = 0;
  for (size_t i = from; i < to; ++i) {
    wchar_t c = s[i];
    int d;
    if (c >= L'0' && c <= L'9') d = c - L'0';
    else if (base == 16 && c >= L'a' && c <= L'f') d = c - L'a' + 10;
    else if (base == 16 && c >= L'A' && c <= L'F') d = c - L'A' + 10;
    else break;
    if (d >= base) break;
    v = v * base + d;
    if (v > 0x10FFFF) return 0x110000;
  }
  return v;
}

// How far after an '&' its ';' may lie: the name between them is at most 9
// characters long.
constexpr size_t kMaxEntityReach = 10;

void AppendCodePoint(std::wstring& out, uint32_t v) {
  if (v >= 1 && v <= 0xFFFF) {
    out.push_back(static_cast<wchar_t>(v));
  } else if (v >= 0x10000 && v <= 0x10FFFF) {
    out.push_back(static_cast<wchar_t>(0xD7C0 + (v >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 | (v & 0x3FF)));
  }
}

}  // namespace

std::wstring DecodeHtmlEntities(const std::wstring& text) {
  if (text.find(L'&') == std::wstring::npos) return text;
  std::wstring out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    wchar_t c = text[i];
    if (c != L'&') {
      out.push_back(c);
      ++i;
      continue;
    }
    // The longest entity, "&#x10FFFF;" padded with zeros, ends at most 10
    // characters after the '&': looking further only costs time, and a run
    // of '&' without ';' would otherwise scan to the end once per '&'.
    size_t semi = std::wstring::npos;
    for (size_t k = i + 1; k < text.size() && k - i <= kMaxEntityReach; ++k) {
      if (text[k] == L';') {
        semi = k;
        break;
      }
    }
    if (semi == std::wstring::npos) {
      out.push_back(L'&');
      ++i;
      continue;
    }
    std::wstring name = text.substr(i + 1, semi - i - 1);
    if (name == L"amp") out.push_back(L'&');
    else if (name == L"lt") out.push_back(L'<');
    else if (name == L"gt") out.push_back(L'>');
    else if (name == L"quot") out.push_back(L'"');
    else if (name == L"apos") out.push_back(L'\'');
    else if (name.size() > 2 && name[0] == L'#' && (name[1] == L'x' || name[1] == L'X'))
      AppendCodePoint(out, ParseReference(text, i + 3, semi, 16));
    else if (name.size() > 1 && name[0] == L'#')
      AppendCodePoint(out, ParseReference(text, i + 2, semi, 10));
    else {
      out.push_back(L'&');
      ++i;
      continue;
    }
    i = semi + 1;
  }
  return out;
}

std::wstring QuoteCommandArg(const std::wstring& arg) {
  std::wstring out = L"\"";
  size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    if (c == L'"') {
      out.append(slashes * 2 + 1, L'\\');
    } else {
      out.append(slashes, L'\\');
    }
    slashes = 0;
    out += c;
  }
  out.append(slashes * 2, L'\\');
  out += L'"';
  return out;
}

std::wstring QuoteCommandArgIfNeeded(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  return QuoteCommandArg(arg);
}
