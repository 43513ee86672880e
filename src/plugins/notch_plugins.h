// The notch's side of plugins: what it tells the shell's plugins host and
// what the host forwards to it.
#pragma once
#include <d2d1_1.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/json.h"
#include "notch/queue/toast.h"

// A plugin's page in the expanded notch, as its messages describe it.
struct PageButton {
  std::string id;
  std::wstring label;
  std::wstring prompt;  // page actions only
  bool selected = false;
};

struct PageTile {
  std::string id;
  std::wstring label;
  std::wstring status;
  std::wstring imagePath;
  std::shared_ptr<ToastImage> image;
  std::shared_ptr<ID2D1Bitmap> bitmap;  // made by the notch window from image
  int32_t bitmapGeneration = 0;
  bool imageChanged = false;
};

struct PageSlider {
  std::string id;
  std::wstring label;
  std::wstring unit;
  float min = 0, max = 1, value = 0, step = 0;
};

enum PageRowKind : int32_t {
  kRowText = 0,
  kRowValue = 1,
  kRowProgress = 2,
  kRowButtons = 3,
  kRowSpace = 4,
  kRowTiles = 5,
  kRowSliders = 6,
  kRowEq = 7,
  kRowChips = 8,
};

struct PageRow {
  int32_t kind = kRowText;
  std::wstring text;
  std::wstring value;
  int32_t size = 1;  // 0..2
  float fraction = 0;
  float aspect = 1.7777778f;
  bool hasColour = false;
  D2D1_COLOR_F colour{};
  std::vector<PageButton> buttons;
  std::vector<PageTile> tiles;
  std::vector<PageSlider> sliders;
};

struct PluginPage {
  std::string plugin;
  std::wstring name;
  std::wstring title;
  std::wstring dir;
  std::string after;
  float height = 0;  // 0: automatic, else 120..260
  int32_t visibleDelayMs = 1000;
  std::vector<PageButton> actions;
  std::vector<PageRow> rows;
};

namespace NotchPlugins {
// The plugins' pages, in arrival order: at most kMaxPages, one per plugin.
std::vector<PluginPage>& Pages();
constexpr size_t kMaxPages = 8;

// Told which plugins' pages are on screen now (the current page of an open,
// expanded notch window) at now (seconds); sends visible true for a page on
// screen for its visibleDelayMs, visible false for one that left it (and
// frees its tiles' images). True while tracking must go on.
bool TrackVisibility(const std::set<std::string>& shownNow, double now);

// Tells the shell's "Quorvane.Main" that the notch is up (WM_COPYDATA 11,
// empty), so the host resends the plugins' notch pages.
void AnnounceStarted();
// One plugin message the shell forwarded (WM_COPYDATA 10): the wrapper's
// "plugin", "name", "dir" and "msg". Pages, frames, vault additions, cards,
// card closes and the assistant's messages; anything else is ignored.
void FromShell(const std::string& json);

// Where "notch.agent" messages go (plugin id, plugin name, message); the notch
// sets it to its assistant panel. Empty: dropped.
using AgentSink = std::function<void(const std::string& plugin, const std::string& name,
                                     const JsonValue& msg)>;
void SetAgentSink(AgentSink sink);

// The display name of a "plugin:" app id: the name the plugin's messages
// gave, else the id after "plugin:", else "Plugin".
std::wstring PluginAppName(const std::wstring& appId);

// The events for the shell (WM_COPYDATA 12 to "Quorvane.Main"); each does
// nothing more when that window does not exist or does not answer in time.
void SendVisible(const std::string& plugin, bool visible);
// A click on a plugin's surface (plugin id, surface, item, action); lets any
// process take the foreground first, so the plugin may bring a window up.
void SendClick(const std::string& plugin, const std::string& surface, const std::string& item,
               const std::string& action);
using ClickHook = std::function<void(const std::string& plugin, const std::string& surface,
                                     const std::string& item, const std::string& action)>;
// The hook, when set, sees each click before it is sent.
void SetClickHook(ClickHook hook);
// A card that passed the queue's rules, for the plugins allowed to read
// notifications; the filter below decides which cards go.
void ForwardNotification(const Toast& toast);
// Sees the bytes of every event before it is sent (tests).
using EventHook = std::function<void(const std::string& json)>;
void SetEventHook(EventHook hook);

// Forgets the pages, names, shown pages and the card counter (tests).
void ResetForTest();

// ---- The rules, on plain values ----

// The forwarded wrapper: "plugin" of 1 to 64 bytes and an object "msg".
struct Wrapper {
  std::string plugin;
  std::wstring name;  // at most 60 units
  std::wstring dir;   // at most 260 units
  const JsonValue* msg = nullptr;
};
bool ReadWrapper(const JsonValue& root, Wrapper& out);

// The plugin folder's file a plugin names for a picture: a valid plugin path
// ending in ".png", ".jpg" or ".jpeg" (any case); empty otherwise.
std::wstring PluginImagePath(const std::wstring& dir, const std::string& rel);
// Whether a notch.page message takes the page away: "remove" true, or
// neither "rows" nor "title".
bool PageRemoves(const JsonValue& msg);
// The page a notch.page message describes, every field in its limits.
PluginPage BuildPage(const Wrapper& from, const JsonValue& msg);
// Gives each tile of fresh the decoded image of old's last tile with the
// same id and image path.
void CarryTileImages(const PluginPage& old, PluginPage& fresh);
// Puts the page in place of its plugin's page, else appends it below
// kMaxPages; false when it was dropped.
bool PlacePage(std::vector<PluginPage>& pages, PluginPage page);
// Frees the decoded images of every tile of the page.
void FreeTileImages(PluginPage& page);

// Plugin cards' ids: this base plus the card counter.
constexpr uint64_t kPluginCardIdBase = 0x7FFD000000000001ull;
// The card a notch.card message describes, the n-th of this process; false
// when it has no id. *imagePath receives the picture's file, or empty.
bool BuildCard(const Wrapper& from, const JsonValue& msg, uint64_t n, Toast& out,
               std::wstring* imagePath);
// "plugin:" + id and "card:" + card id, as a card and its close name them.
std::wstring PluginCardAppId(const std::string& plugin);
std::wstring PluginCardTag(const std::string& cardId);

// Whether a plugin may add path to the vault: inside the profile folder (a
// backslash right after it), no "..", an existing file (attributes from
// GetFileAttributesW) and at most 260 units.
bool VaultPathAllowed(const std::wstring& path, const std::wstring& profile, uint32_t attributes);

// Whether a card goes to plugins: not theirs, and of the notch's own only the
// mail, GitHub and meeting cards.
bool PassesToPlugins(const std::wstring& appId);

// The events' bytes, in the members' fixed order.
std::string VisibleEvent(const std::string& plugin, bool visible);
std::string ClickEvent(const std::string& plugin, const std::string& surface, const std::string& item,
                       const std::string& action);
// The shell takes events of 1 to this many bytes.
constexpr size_t kMaxEventBytes = 8191;
// The notification event of a card shown as appName; cut to kMaxEventBytes
// (the hidden text first, then the later lines and body, then the title).
std::string NotificationEvent(const Toast& toast, const std::wstring& appName);

// Tile frames: files of at most 4 MiB, pictures of at most 16384 a side and
// 64 M pixels, shown at most 640 wide.
constexpr long long kMaxFrameFileBytes = 4194304;
constexpr uint32_t kMaxFrameWidth = 640;
constexpr uint64_t kMaxFramePixels = 64ull * 1024 * 1024;
// The shown size of a w x h frame; false when the frame is refused.
bool FrameSize(uint32_t w, uint32_t h, uint32_t& outW, uint32_t& outH);
// Reads a disk file of at most 4 MiB once and decodes its first frame at its
// shown size in premultiplied BGRA; null on any failure. COM must be
// initialised.
std::shared_ptr<ToastImage> LoadFrame(const std::wstring& path);
}  // namespace NotchPlugins
