// Every ini file of both processes is read and written through these
// routines. They keep the files safe from what the profile functions do on
// their own: a new file would be written in the ANSI code page (pinned paths,
// names and fonts outside it turn into '?'), a CR or LF inside a value starts
// real lines of its own, and a key with '=' or a leading '[' or ';' can never
// be read back.
#pragma once
#include <string>
#include <vector>

// Creates path as an empty UTF-16LE file with a byte-order mark when it does
// not exist yet; an existing file is left as it is. True when the file exists
// afterwards.
bool EnsureIniFile(const std::wstring& path);
// The value with every CR and LF replaced by a blank.
std::wstring IniSafeValue(const std::wstring& value);
// False for an empty key, one with '=', CR or LF, or one beginning with '['
// or ';'.
bool IniKeyAllowed(const std::wstring& key);
// False for an empty section name or one with ']', CR or LF.
bool IniSectionAllowed(const std::wstring& section);

// Writers: create the file as UTF-16 first, refuse bad keys and sections
// (returning false, writing nothing) and clean values.
bool WriteIniString(const std::wstring& path, const std::wstring& section,
                    const std::wstring& key, const std::wstring& value);
bool WriteIniInt(const std::wstring& path, const std::wstring& section, const std::wstring& key,
                 int value);
bool DeleteIniKey(const std::wstring& path, const std::wstring& section, const std::wstring& key);
bool DeleteIniSection(const std::wstring& path, const std::wstring& section);

// Readers. ReadIniString returns the whole value however long it is.
std::wstring ReadIniString(const std::wstring& path, const std::wstring& section,
                           const std::wstring& key, const std::wstring& def);
int ReadIniInt(const std::wstring& path, const std::wstring& section, const std::wstring& key,
               int def);
// Section names in file order.
std::vector<std::wstring> IniSectionNames(const std::wstring& path);
// The keys of one section in file order; empty when the file or the section
// is missing.
std::vector<std::wstring> IniKeyNames(const std::wstring& path, const std::wstring& section);
