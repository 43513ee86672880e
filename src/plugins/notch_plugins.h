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

struct ToastImage;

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
// The plugins' pages, in arrival order. Empty until the notch keeps the
// pages plugins send.
std::vector<PluginPage>& Pages();
// Told which plugins' pages are on screen now; true while tracking must go
// on. For now no page is ever tracked.
bool TrackVisibility(const std::set<std::string>& shownNow, double now);

// Tells the shell's "Quorvane.Main" that the notch is up (WM_COPYDATA 11,
// empty), so the host resends the plugins' notch pages.
void AnnounceStarted();
// One plugin message the shell forwarded (WM_COPYDATA 10): the wrapper's
// "plugin", "name" and "msg". "notch.agent" messages go to the agent sink;
// the rest are dropped for now.
void FromShell(const std::string& json);

// Where "notch.agent" messages go (plugin id, plugin name, message); the notch
// sets it to its assistant panel. Empty: dropped.
using AgentSink = std::function<void(const std::string& plugin, const std::string& name,
                                     const JsonValue& msg)>;
void SetAgentSink(AgentSink sink);

// A click on a plugin's surface, for the plugin (plugin id, surface, item,
// action). Only recorded for now: the hook, when set, sees each click.
void SendClick(const std::string& plugin, const std::string& surface, const std::string& item,
               const std::string& action);
using ClickHook = std::function<void(const std::string& plugin, const std::string& surface,
                                     const std::string& item, const std::string& action)>;
void SetClickHook(ClickHook hook);
}  // namespace NotchPlugins
