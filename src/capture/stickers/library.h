// Sticker packs: PNG pictures in folder trees under the data folder's
// "stickers", each pack optionally described by a pack.json that orders and
// names its categories and groups. Every pack is merged into one
// StickerLibrary for the editor's side panel; ImportStickerPack unpacks an
// archive into a new pack. UI thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct JsonValue;

struct Sticker {
  std::wstring path;  // full path of the PNG file
  std::wstring name;  // shown as the cell's tooltip
};

struct StickerGroup {
  std::wstring name;  // empty: the category's own stickers ("Todos")
  bool wide = false;
  std::vector<Sticker> stickers;
};

struct StickerCategory {
  std::wstring name;
  std::vector<StickerGroup> groups;  // in creation order
};

struct StickerLibrary {
  std::vector<StickerCategory> categories;  // in creation order

  // Adds the folder's .png files (ListFolder order) to the named category
  // and group, creating them when missing (names compared ignoring case); a
  // folder without pictures creates nothing.
  void AddFolder(const std::wstring& folder, const std::wstring& category, const std::wstring& group);
  // The same for file names already listed.
  void AddFiles(const std::wstring& folder, const std::vector<std::wstring>& pngNames,
                const std::wstring& category, const std::wstring& group);
};

// The data folder + "\stickers".
std::wstring StickerRoot();

// The names of the sub-folders (directories wanted) or of the .png files of
// a folder, without "." and "..", sorted as _wcsicmp orders them; empty when
// the folder cannot be read. Files are picked by their long name only.
std::vector<std::wstring> ListFolder(const std::wstring& folder, bool directories);
// Sorts names as _wcsicmp orders them.
void SortFolderNames(std::vector<std::wstring>& names);
// Whether a file name counts as a sticker: longer than four characters and
// ending in ".png" in any case.
bool IsStickerFileName(std::wstring_view name);

// Not empty, not "." or "..", and without '\', '/' or ':'.
bool IsValidFolderName(std::wstring_view name);
// A name for a new pack folder: a valid folder name that also does not end
// in '.' or a blank, holds no control characters and is no device name
// (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension).
bool IsValidPackName(std::wstring_view name);
// Whether a path component is a device name with or without an extension.
bool IsDeviceName(std::wstring_view name);

// The pack folder name for an archive: the file name after the last '\' or
// '/', cut at its last '.'.
std::wstring PackNameFromArchive(const std::wstring& archivePath);

// A sticker's display name from its file name (see the rules in library.cpp).
std::wstring StickerDisplayName(std::wstring_view fileName);

// Whether the first 24 bytes of a PNG make its group wide: height * 18 <
// width * 10 with the header's big-endian width and height. Fewer bytes: no.
bool IsWideStickerHeader(std::string_view first24);

// pack.json's text: its "categories" array (an optional UTF-8 byte-order
// mark skipped); false (out null) for more than kPackJsonMaxBytes bytes,
// invalid JSON or no such array.
constexpr size_t kPackJsonMaxBytes = 1048575;
bool ParsePackJson(std::string_view text, JsonValue& categories);
// The same read from a pack folder.
bool ReadPackJson(const std::wstring& packFolder, JsonValue& categories);

// The ordered (folder name, display name) pairs of the sub-folders: first
// those the JSON array names (valid names of existing sub-folders, each
// taken once), then the rest in sorted order.
using PackEntries = std::vector<std::pair<std::wstring, std::wstring>>;
PackEntries ListPackEntries(const std::wstring& folder, const JsonValue* entries);
PackEntries OrderPackEntries(std::vector<std::wstring> subFolders, const JsonValue* entries);

// Scans every pack under the root (StickerRoot when not given).
StickerLibrary LoadStickerLibrary();
StickerLibrary LoadStickerLibrary(const std::wstring& root);

// Imports one archive (".quorstickers" or ".zip") as the pack named after
// it, replacing a pack of that name; true on success. message is always set
// (Spanish, for the editor's status line).
bool ImportStickerPack(const std::wstring& archivePath, std::wstring& message);
bool ImportStickerPack(const std::wstring& archivePath, std::wstring& message, const std::wstring& root);

// The moves and copies an import makes, replaceable by tests to force a
// failure; an empty member uses the real one. move: MoveFileW of a folder;
// copyContents: everything inside from into the existing folder to.
struct StickerImportOps {
  std::function<bool(const std::wstring& from, const std::wstring& to)> move;
  std::function<bool(const std::wstring& from, const std::wstring& to)> copyContents;
};
void SetStickerImportOpsForTest(StickerImportOps ops);

// The editor's toast after importing several archives: "%d paquetes
// importados" when more than one succeeded, else the last import's message.
struct StickerImportResult {
  bool ok = false;
  std::wstring message;
};
std::wstring CombineImportMessages(const std::vector<StickerImportResult>& results);

// The files of an open-file dialog's multi-selection buffer (folder, then
// names, separated by NULs and ended by two); a single selection is the
// whole string.
std::vector<std::wstring> SplitMultiSelection(const std::wstring& buffer);
