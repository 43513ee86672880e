// Small text routines shared by the settings code and every part that keeps
// lists in string settings.
#pragma once
#include <string>
#include <vector>

// Without leading and trailing blanks, tabs, CR and LF.
std::wstring TrimWhitespace(const std::wstring& text);
// The pieces between separators, empty pieces kept; never an empty list.
std::vector<std::wstring> SplitString(const std::wstring& text, wchar_t separator);
// At most max UTF-16 units, never ending on the first half of a surrogate
// pair (an emoji is kept whole or left out).
std::wstring CutUnits(const std::wstring& text, size_t max);
// Lower-cased copy (the system's lower-casing).
std::wstring ToLower(const std::wstring& text);
// The file name part of a path (after the last '\' or '/'), lower-cased.
std::wstring LowerFileName(const std::wstring& path);
// The program part of a tray icon key "program|id": false when there is no
// '|', '|' comes first, nothing follows it, or the id is a GUID ('{').
bool TrayKeyProgram(const std::wstring& key, std::wstring& program);
// The five named entities and decimal / hexadecimal character references;
// anything else stays as written.
std::wstring DecodeHtmlEntities(const std::wstring& text);
// One command-line argument written so that CommandLineToArgvW (and every
// program using the C runtime's rules) reads it back unchanged: always in
// quotes, a quote escaped, backslashes doubled only where a quote follows.
std::wstring QuoteCommandArg(const std::wstring& arg);
// As QuoteCommandArg, but an argument that needs no quotes (not empty, no
// blank, tab or quote) is left as written.
std::wstring QuoteCommandArgIfNeeded(const std::wstring& arg);
