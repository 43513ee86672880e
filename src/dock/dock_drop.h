// Files and applications dragged onto the dock from other programs (OLE drag
// and drop): what a drag carries, the gap that opens between the icons, the
// effect shown, what a drop does, and the IDropTarget the dock registers.
#pragma once
#include <windows.h>
#include <ole2.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "dock/dock_input.h"

// An application a drop offers for pinning (exe and aumid lower case).
using DroppedApp = PinnedApp;

namespace DockDrop {

// At most this many shell items are read from one data object.
constexpr size_t kMaxItems = 32;

// The known folder "AppsFolder" items of packaged applications live under.
constexpr const wchar_t* kAppsFolderGuid = L"{4234d49b-0245-4df3-b780-3893943456e1}\\";

bool EqualNoCase(const std::wstring& a, const std::wstring& b);
std::wstring LowerCase(const std::wstring& s);

// A dropped file-system path is offered for pinning when it is a folder or
// ends (ignoring case) with ".exe", ".lnk", ".url" or ".appref-ms".
bool IsPinnableName(const std::wstring& path, bool isDirectory);

// What follows the AppsFolder GUID in a parsing name (ignoring case), or
// nothing (false) when the name does not contain it.
bool AppsFolderRest(const std::wstring& parsingName, std::wstring& rest);

// The file-system path an AppsFolder entry stands for, or empty: a known
// folder's GUID followed by a relative path ("{guid}\dir\app.exe", the GUID
// resolved by knownFolder), or a drive path ("C:\...").
using KnownFolderFn = std::function<std::wstring(const std::wstring& guidText)>;
std::wstring AppsFolderEntryPath(const std::wstring& rest, const KnownFolderFn& knownFolder);
// The real resolver: CLSIDFromString, then SHGetKnownFolderPath; empty on failure.
std::wstring KnownFolderFromGuid(const std::wstring& guidText);

// The pin for a path that exists; false when none can be made. Null stands
// for PinnedAppFromPath.
using PinFromPathFn = std::function<bool(const std::wstring& path, DroppedApp& out)>;

// One shell item of a drop, as ParseDrop reads it.
struct DroppedItem {
  bool hasFileSystemPath = false;
  std::wstring path;         // SIGDN_FILESYSPATH
  std::wstring parsingName;  // SIGDN_DESKTOPABSOLUTEPARSING
  std::wstring displayName;  // SIGDN_NORMALDISPLAY
};

// Adds one item's file and app to the lists (the rules above).
void AddDroppedItem(const DroppedItem& item, std::vector<std::wstring>& files,
                    std::vector<DroppedApp>& apps, const PinFromPathFn& pinFromPath,
                    const KnownFolderFn& knownFolder);

// Reads the data object's shell items (at most kMaxItems) into files and
// apps. A data object that offers only CF_HDROP is read with DragQueryFileW
// instead, with the same limit. Clears both lists first.
void ParseDrop(IDataObject* data, std::vector<std::wstring>& files, std::vector<DroppedApp>& apps,
               const PinFromPathFn& pinFromPath);

// The paths as one command line: each in double quotes and followed by a
// blank, trimmed. Trailing backslashes (a dropped drive root "C:\") are
// doubled so they do not escape the closing quote.
std::wstring QuoteArgument(const std::wstring& path);
std::wstring QuoteDropParameters(const std::vector<std::wstring>& paths);

// Where the drop gap opens for pointer x: the number of live App items (the
// placeholder left out) whose centre lies left of x; -1 over the recycle bin
// or when the drag carries no applications.
int32_t DropGap(const std::vector<DockInput::Slot>& slots, float x, bool overTrash, bool haveApps);

// The pinned-list position for a drop at the gap: the number of live pinned
// App items before the placeholder; -1 when there is no placeholder.
int32_t DropPinPosition(const std::vector<DockInput::Slot>& slots);

// The item under the pointer during a drag.
struct DropHover {
  bool onItem = false;
  DockInput::ItemKind kind = DockInput::ItemKind::App;
  bool hasTarget = false;  // an App item with a non-empty target
};

// The effect shown for the allowed effects, the hovered item, the gap and
// whether files come with the drag.
DWORD DropEffect(DWORD allowed, const DropHover& hover, int32_t gap, bool haveFiles);

// What a drop does.
struct DropOutcome {
  enum Kind { None, Recycle, OpenWith, Pin } kind = None;
  std::wstring target;      // OpenWith: the app's target
  std::wstring parameters;  // OpenWith: the quoted paths
  int32_t pinPosition = -1; // Pin
};
DropOutcome DecideDrop(const DropHover& hover, const std::wstring& hoverTarget,
                       const std::vector<std::wstring>& files, size_t appCount,
                       int32_t pinPosition);

// Inserts each dropped app whose target equals no pinned target (ignoring
// case) at pos (clamped to the list), the position advancing per inserted
// app. Returns how many were inserted.
template <typename Pin, typename App>
int InsertDroppedPins(std::vector<Pin>& pinned, const std::vector<App>& apps, int32_t pos,
                      const std::function<Pin(const App&)>& convert) {
  int inserted = 0;
  if (pos < 0) pos = 0;
  for (const App& app : apps) {
    bool known = false;
    for (const Pin& p : pinned)
      if (EqualNoCase(p.target, app.target)) known = true;
    if (known) continue;
    size_t at = static_cast<size_t>(pos) < pinned.size() ? static_cast<size_t>(pos) : pinned.size();
    pinned.insert(pinned.begin() + static_cast<std::ptrdiff_t>(at), convert(app));
    pos = static_cast<int32_t>(at) + 1;
    ++inserted;
  }
  return inserted;
}

}  // namespace DockDrop

// What the drop target hands to the dock it serves.
class DockDropSink {
 public:
  virtual HWND DropWindow() = 0;
  virtual void OnDragEnter(IDataObject* data, POINT screen, DWORD* effect) = 0;
  virtual void OnDragOver(POINT screen, DWORD* effect) = 0;
  virtual void OnDragLeave() = 0;
  virtual void OnDrop(IDataObject* data, POINT screen, DWORD* effect) = 0;

 public:
  virtual ~DockDropSink() = default;
};

// The dock's registered OLE drop target; it deletes itself with its last
// reference. The dock clears it (SetSink(nullptr)) before releasing it.
class DockDropTarget : public IDropTarget {
 public:
  explicit DockDropTarget(DockDropSink* sink);
  // A sink the target does not own; replaces (and frees) an adopted one.
  void SetSink(DockDropSink* sink) {
    sink_ = sink;
    owned_.reset();
  }
  // A sink the target owns until SetSink or its end.
  void AdoptSink(std::unique_ptr<DockDropSink> sink) {
    owned_ = std::move(sink);
    sink_ = owned_.get();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL pt, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override;

  virtual ~DockDropTarget();

 private:
  DockDropSink* sink_ = nullptr;
  std::unique_ptr<DockDropSink> owned_;
  Microsoft::WRL::ComPtr<IDropTargetHelper> helper_;
  LONG refs_ = 1;
};
