// The vault ("bóveda"): a shelf of up to 60 files, images and text snippets,
// kept in the data folder's "vault" folder with its index.ini. It deletes
// only files inside its own folder, whatever its index or a drop says.
#pragma once
#include <windows.h>
#include <d2d1_1.h>
#include <wrl/client.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/unique_handle.h"
#include "gfx/toast_image.h"

struct IDataObject;

struct VaultItem {
  uint64_t id = 0;
  int32_t kind = 0;  // 0 file, 1 text, 2 image
  std::wstring name;
  std::wstring path;
  bool owned = false;  // kind 0: the file is the vault's copy
  std::wstring preview;
  uint64_t size = 0;
  std::shared_ptr<ToastImage> thumb;
  bool thumbRequested = false;
  Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap;
  uint32_t bitmapGeneration = 0;

  bool IsImage() const;
  // The file goes with the item.
  bool OwnsFile() const { return kind != 0 || owned; }
};

constexpr size_t kVaultMaxItems = 60;
constexpr size_t kVaultMaxVirtualFiles = 20;
constexpr uint64_t kVaultMaxFileBytes = 104857600;
constexpr size_t kVaultMaxTextChars = 1000000;

// What one add did; the page's words come from it (VaultAddMessage).
enum class VaultRefusal {
  None,
  IndexUnreadable,  // index.ini exists but cannot be read now: nothing may be saved over it
  SaveFailed,       // the new index could not be written: nothing was added
};
struct VaultAddResult {
  int offered = 0;            // items the source gave
  int added = 0;              // items the vault took
  bool full = false;          // some were left out: the vault had no room
  bool evictedOwned = false;  // the oldest item, a file of the vault's own, went to make room
  VaultRefusal refusal = VaultRefusal::None;
};
// The words the notch shows for an add.
std::wstring VaultAddMessage(const VaultAddResult& result);

// ---- rules on plain values ----

// A virtual file's name as stored after "<id>_": the part after the last '\'
// or '/', unsafe characters made '_', trailing dots and blanks dropped,
// "archivo" when nothing is left, shortened (keeping a short extension) to at
// most maxChars. It never ends in '.' or a blank, which Windows would drop
// from the file it creates.
std::wstring VaultFileName(const std::wstring& descriptorName, size_t maxChars);
// The last component of a stored path when it may name a vault file; empty
// for "", ".", "..", a name with ':' and "index.ini".
std::wstring VaultComponent(const std::wstring& storedPath);
// Text from its first non-blank character, cut to 240 units.
std::wstring VaultPreview(const std::wstring& text);
bool VaultTextIsBlank(const std::wstring& text);

// One index section as read: its name and keys. False when the section must
// be skipped (not "i" + digits, id 0, bad digits, empty path).
struct VaultIndexSection {
  std::wstring section, kind, name, path, owned, size;
};
bool ParseVaultSection(const VaultIndexSection& in, VaultItem& out);

// The insert rule: a new reference removes the first reference with the same
// path (no case); the new items go to the front in order; items beyond 60
// are cut from the end and returned (the caller deletes their files).
std::vector<VaultItem> VaultInsert(std::vector<VaultItem>& items, std::vector<VaultItem> added);
// How many of the added items, from the front, an add takes. One new item
// always goes in (into a full vault it pushes out the oldest); of several,
// only as many as there is room for beside the items held, a new reference
// that replaces one held taking no room.
size_t VaultTake(const std::vector<VaultItem>& items, const std::vector<VaultItem>& added);

// Whether index.ini's bytes, as read, can be trusted: UTF-16 with its
// byte-order mark and whole characters, blank or ending its last line, and
// when it holds more than blanks, at least one item section was read from
// it. An empty file, garbage and a file cut short are not.
bool VaultIndexIsWhole(const std::string& bytes, size_t sectionsRead);

// The frame size a PNG declares (its IHDR chunk); false when the bytes hold
// no IHDR.
bool PngFrameSize(const uint8_t* png, size_t size, uint32_t& width, uint32_t& height);
// Whether an image of that frame may be stored, copied or dragged out: both
// sides within the limit card pictures use (kMaxToastFrameSide).
bool VaultFrameFits(uint32_t width, uint32_t height);

// What a finished drag out does to the item.
struct DragOutcome {
  bool remove = false;      // the item leaves the vault
  bool deleteFile = false;  // its file is deleted now
};
DragOutcome DragOutResult(int kind, bool owned, bool moveMode, HRESULT dragResult, DWORD effect);
// The effects a drag out of an item allows.
DWORD DragOutAllowed(int kind, bool moveMode);

// A shell thumbnail's top-down BGRA pixels as a card picture: premultiplied
// when any alpha byte is set, else opaque; none for a blank 1 x 1 image.
std::shared_ptr<ToastImage> VaultThumbFromPixels(std::vector<uint32_t> pixels, int width, int height);

// The drag out running now (the notch's own drop targets refuse it).
bool VaultDragOutRunning();
// Set by Vault::DragOut around its drag; tests set it to play one.
void SetVaultDragOutRunning(bool running);

class Vault {
 public:
  Vault() = default;
  Vault(const Vault&) = delete;
  Vault& operator=(const Vault&) = delete;

  std::vector<VaultItem> items;  // newest first
  std::function<void()> onChanged;
  bool moveMode = false;
  bool thumbsRunning = false;
  uint64_t lastId = 0;
  bool loaded = false;
  // The last load found an index.ini it could not read (held open by
  // another program, cut short, garbage): the vault shows nothing, changes
  // nothing and loads again at its next use.
  bool blocked = false;

  // The thumbnail maker (any thread); tests replace it. It gives top-down
  // BGRA pixels of at most about 160 x 160, or false.
  std::function<bool(const std::wstring& path, std::vector<uint32_t>& pixels, int& w, int& h)> thumbSource;
  // The folder; empty means the data folder's "vault".
  std::wstring folderOverride;

  std::wstring Folder() const;
  std::wstring IndexPath() const;
  // A copy of the last index saved whole, kept in the vault's "backup"
  // subfolder (out of the sweep's way): the sweep at load keeps every file
  // either index names, and the copy stands in for a missing index.ini.
  std::wstring BackupPath() const;

  void Load();
  // False when the index could not be written (or must not be: blocked).
  bool Save();
  int AddFrom(IDataObject* data);
  VaultAddResult AddFromData(IDataObject* data);
  bool AddFile(const std::wstring& path);
  // Several files at once (a clipboard entry of files): references, as
  // many as there is room for.
  VaultAddResult AddFiles(const std::vector<std::wstring>& paths);
  bool AddText(const std::wstring& text);
  bool AddDib(const std::vector<uint8_t>& dib);
  VaultAddResult AddDibResult(const std::vector<uint8_t>& dib);
  VaultAddResult AddTextResult(const std::wstring& text);
  bool SaveDibAsPng(const std::vector<uint8_t>& dib, const std::wstring& path);
  // False (the item and its file stay) when the index could not be saved.
  bool Remove(uint64_t id, bool deleteFile);
  bool Clear();
  bool CopyToClipboard(uint64_t id);
  bool SaveAs(uint64_t id, const std::wstring& target);
  bool DragOut(uint64_t id, bool& vanished);
  void SetMode(bool move);
  void RequestThumbs();
  void DropBitmaps();
  VaultItem* Find(uint64_t id);
  uint64_t NewId();
  static bool CanAccept(IDataObject* data);

  // The one gate for deletions: false, deleting nothing, unless the path's
  // parent folder is the vault folder and it does not name index.ini.
  bool DeleteVaultFile(const std::wstring& path) const;

 private:
  // Lets a thumbnail result that arrives late find out whether its vault is
  // still there.
  std::shared_ptr<Vault*> alive_ = std::make_shared<Vault*>(this);
  // Loads when the vault was never loaded or its index was unreadable; false
  // when it still cannot be changed.
  bool Writable();
  // Takes what there is room for, saves, and only then deletes the files of
  // what was pushed out; on a failed save the list is as before and the new
  // items' files are deleted.
  VaultAddResult Insert(std::vector<VaultItem> added);
  // After a change: thumbnails and the callback (the index is saved by the
  // change itself).
  void Changed(bool thumbs);
  // A new file in the vault folder named by make(id), created with
  // CREATE_NEW (another id when the name is taken).
  UniqueHandle CreateNewFile(const std::function<std::wstring(uint64_t)>& make, uint64_t& id,
                             std::wstring& path);
  bool AddFileRef(const std::wstring& path, bool checkExists, std::vector<VaultItem>& out);
  bool WriteTextItem(const std::wstring& text, std::vector<VaultItem>& out);
  bool WriteDibItem(const uint8_t* dib, size_t size, std::vector<VaultItem>& out);
  bool WritePngItem(const uint8_t* png, size_t size, std::vector<VaultItem>& out);
};
