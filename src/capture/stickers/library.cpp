// The sticker folders: listing, names and the merged library.
#include "capture/stickers/library.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "base/file_io.h"
#include "base/json.h"
#include "base/owners.h"
#include "base/util.h"
#include "config/config.h"

namespace {

bool EqualNoCase(const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) == 0; }

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

}  // namespace

std::wstring StickerRoot() { return Config::DataDir() + L"\\stickers"; }

void SortFolderNames(std::vector<std::wstring>& names) {
  std::sort(names.begin(), names.end(),
            [](const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) < 0; });
}

bool IsStickerFileName(std::wstring_view name) {
  if (name.size() <= 4) return false;
  std::wstring ext(name.substr(name.size() - 4));
  return _wcsicmp(ext.c_str(), L".png") == 0;
}

std::vector<std::wstring> ListFolder(const std::wstring& folder, bool directories) {
  std::vector<std::wstring> names;
  // Every entry, filtered on its long name: a "*.png" pattern would also
  // match the short alias of a file named like "x.pngx".
  WIN32_FIND_DATAW fd{};
  UniqueFindHandle find(FindFirstFileExW(LongPathForm(folder + L"\\*").c_str(), FindExInfoBasic, &fd,
                                         FindExSearchNameMatch, nullptr, 0));
  if (!find) return names;
  do {
    const std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    const bool isDir = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (directories ? isDir : (!isDir && IsStickerFileName(name))) names.push_back(name);
  } while (FindNextFileW(find.get(), &fd));
  SortFolderNames(names);
  return names;
}

bool IsValidFolderName(std::wstring_view name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  return name.find_first_of(L"\\/:") == std::wstring_view::npos;
}

bool IsDeviceName(std::wstring_view name) {
  std::wstring stem(name.substr(0, std::min(name.find(L'.'), name.size())));
  // Windows also ignores blanks before the extension ("con .txt").
  while (!stem.empty() && stem.back() == L' ') stem.pop_back();
  for (const wchar_t* d : {L"CON", L"PRN", L"AUX", L"NUL"})
    if (_wcsicmp(stem.c_str(), d) == 0) return true;
  if (stem.size() == 4 && stem[3] >= L'1' && stem[3] <= L'9') {
    const std::wstring head = stem.substr(0, 3);
    if (_wcsicmp(head.c_str(), L"COM") == 0 || _wcsicmp(head.c_str(), L"LPT") == 0) return true;
  }
  return false;
}

bool IsValidPackName(std::wstring_view name) {
  if (!IsValidFolderName(name)) return false;
  if (name.back() == L'.' || name.back() == L' ') return false;
  for (wchar_t c : name)
    if (c < 32 || c == 127) return false;
  return !IsDeviceName(name);
}

std::wstring PackNameFromArchive(const std::wstring& archivePath) {
  const size_t slash = archivePath.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? archivePath : archivePath.substr(slash + 1);
  const size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos) name.resize(dot);
  return name;
}

// The file name without its last four characters; leading digits and a
// dash are dropped when something follows the dash; dashes and underscores
// become blanks; "enie" alone stands for "ñ".
std::wstring StickerDisplayName(std::wstring_view fileName) {
  std::wstring n(fileName.substr(0, fileName.size() >= 4 ? fileName.size() - 4 : 0));
  size_t digits = 0;
  while (digits < n.size() && IsDigit(n[digits])) ++digits;
  if (digits > 0 && digits < n.size() && n[digits] == L'-' && digits + 1 < n.size()) n.erase(0, digits + 1);
  for (wchar_t& c : n)
    if (c == L'-' || c == L'_') c = L' ';
  if (n == L"enie") n = L"\u00f1";
  return n;
}

bool IsWideStickerHeader(std::string_view b) {
  if (b.size() < 24) return false;
  auto be32 = [&](size_t at) {
    return (uint64_t(uint8_t(b[at])) << 24) | (uint64_t(uint8_t(b[at + 1])) << 16) |
           (uint64_t(uint8_t(b[at + 2])) << 8) | uint64_t(uint8_t(b[at + 3]));
  };
  // In 64 bits: the header's numbers go up to 2^32 - 1.
  return be32(20) * 18 < be32(16) * 10;
}

bool ParsePackJson(std::string_view text, JsonValue& categories) {
  categories = JsonValue();
  if (text.size() > kPackJsonMaxBytes) return false;
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  JsonValue root;
  if (!ParseJson(text, root) || root.type != kJsonObject) return false;
  JsonValue* cats = root.Find("categories");
  if (!cats || cats->type != kJsonArray) return false;
  categories = std::move(*cats);
  return true;
}

bool ReadPackJson(const std::wstring& packFolder, JsonValue& categories) {
  categories = JsonValue();
  // One byte more than allowed tells a file that is too large.
  auto bytes = ReadSmallFile(packFolder + L"\\pack.json", kPackJsonMaxBytes + 1);
  if (!bytes) return false;
  return ParsePackJson(*bytes, categories);
}

PackEntries OrderPackEntries(std::vector<std::wstring> remaining, const JsonValue* entries) {
  PackEntries out;
  if (entries && entries->type == kJsonArray) {
    for (const JsonValue& e : entries->items) {
      if (e.type != kJsonObject) continue;
      const std::wstring folder = Utf8ToWide(e.GetString("folder"));
      if (!IsValidFolderName(folder)) continue;
      const std::wstring name = Utf8ToWide(e.GetString("name"));
      auto it = std::find_if(remaining.begin(), remaining.end(),
                             [&](const std::wstring& r) { return EqualNoCase(r, folder); });
      if (it == remaining.end()) continue;
      out.emplace_back(*it, name.empty() ? *it : name);
      remaining.erase(it);
    }
  }
  for (const std::wstring& r : remaining) out.emplace_back(r, r);
  return out;
}

PackEntries ListPackEntries(const std::wstring& folder, const JsonValue* entries) {
  return OrderPackEntries(ListFolder(folder, true), entries);
}

void StickerLibrary::AddFiles(const std::wstring& folder, const std::vector<std::wstring>& pngNames,
                              const std::wstring& category, const std::wstring& group) {
  for (const std::wstring& file : pngNames) {
    auto cat = std::find_if(categories.begin(), categories.end(),
                            [&](const StickerCategory& c) { return EqualNoCase(c.name, category); });
    if (cat == categories.end()) {
      categories.push_back({category, {}});
      cat = categories.end() - 1;
    }
    auto grp = std::find_if(cat->groups.begin(), cat->groups.end(),
                            [&](const StickerGroup& g) { return EqualNoCase(g.name, group); });
    if (grp == cat->groups.end()) {
      cat->groups.push_back({group, false, {}});
      grp = cat->groups.end() - 1;
    }
    grp->stickers.push_back({folder + L"\\" + file, StickerDisplayName(file)});
  }
}

void StickerLibrary::AddFolder(const std::wstring& folder, const std::wstring& category,
                               const std::wstring& group) {
  AddFiles(folder, ListFolder(folder, false), category, group);
}

StickerLibrary LoadStickerLibrary() { return LoadStickerLibrary(StickerRoot()); }

StickerLibrary LoadStickerLibrary(const std::wstring& root) {
  StickerLibrary lib;
  for (const std::wstring& pack : ListFolder(root, true)) {
    const std::wstring packPath = root + L"\\" + pack;
    JsonValue cats;
    const bool haveCats = ReadPackJson(packPath, cats);
    for (const auto& [catFolder, catName] : ListPackEntries(packPath, haveCats ? &cats : nullptr)) {
      // The last category element naming this folder gives its groups.
      const JsonValue* groups = nullptr;
      if (haveCats) {
        for (const JsonValue& c : cats.items) {
          if (c.type != kJsonObject) continue;
          if (!EqualNoCase(Utf8ToWide(c.GetString("folder")), catFolder)) continue;
          const JsonValue* g = c.Find("groups");
          groups = (g && g->type == kJsonArray) ? g : nullptr;
        }
      }
      const std::wstring catPath = packPath + L"\\" + catFolder;
      lib.AddFolder(catPath, catName, L"");
      for (const auto& [groupFolder, groupName] : ListPackEntries(catPath, groups))
        lib.AddFolder(catPath + L"\\" + groupFolder, catName, groupName);
    }
  }
  // Wide groups: judged by the header of their first picture.
  for (StickerCategory& c : lib.categories) {
    for (StickerGroup& g : c.groups) {
      if (g.stickers.empty()) continue;
      auto head = ReadSmallFile(g.stickers.front().path, 24);
      g.wide = head && IsWideStickerHeader(*head);
    }
  }
  return lib;
}

std::wstring CombineImportMessages(const std::vector<StickerImportResult>& results) {
  int ok = 0;
  for (const auto& r : results) ok += r.ok ? 1 : 0;
  if (ok > 1) return FormatW(L"%d paquetes importados", ok);
  return results.empty() ? std::wstring() : results.back().message;
}

std::vector<std::wstring> SplitMultiSelection(const std::wstring& buffer) {
  std::vector<std::wstring> parts;
  size_t at = 0;
  while (at < buffer.size() && buffer[at] != L'\0') {
    size_t end = buffer.find(L'\0', at);
    if (end == std::wstring::npos) end = buffer.size();
    parts.push_back(buffer.substr(at, end - at));
    at = end + 1;
  }
  if (parts.size() <= 1) return parts;
  std::vector<std::wstring> files;
  std::wstring folder = parts[0];
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  for (size_t i = 1; i < parts.size(); ++i) files.push_back(folder + parts[i]);
  return files;
}
