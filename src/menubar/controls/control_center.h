// The control centre: the drop-down panel under the menu bar's
// control-centre button. Its geometry, hit testing, text fitting, subtitles
// and feedback sound are plain functions here so they can be checked
// without a window.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gfx/surface.h"
#include "menubar/controls/controls.h"

class SysStatus;

// One drawn element of a page, in paint order.
struct PanelItem {
  int32_t kind = 0;
  float left = 0, top = 0, right = 0, bottom = 0;  // client pixels
  int32_t index = 0;  // position in the ControlState list for list rows
};

namespace ControlCenterLayout {

// Item kinds.
enum : int32_t {
  kCard = 0,
  kWifiButton = 1,
  kWifiRow = 2,
  kBtButton = 3,
  kBtRow = 4,
  kDarkTile = 5,
  kMirrorTile = 6,
  kDndRow = 7,
  kBrightness = 8,
  kBrightnessMessage = 9,
  kOutputPage = 10,
  kMuteArea = 11,
  kVolume = 12,
  kPrevTrack = 13,
  kPlayPause = 14,
  kNextTrack = 15,
  kBack = 16,
  kRadioSwitch = 17,
  kSeparator = 18,
  kSection = 19,
  kNetworkRow = 20,
  kDeviceRow = 21,
  kOutputRow = 22,
  kSettingsLink = 23,
  kEmptyMessage = 24,
};

// Pages.
enum : int32_t { kMainPage = 0, kWifiPage = 1, kBtPage = 2, kSoundPage = 3 };

constexpr float kWidth = 320.f;

// The items of a page at scale s; the content's bottom (scaled) in bottom.
std::vector<PanelItem> Layout(int32_t page, float s, const Controls::ControlState& state, float* bottom);

// Window size for a content bottom (already scaled).
SIZE PanelSize(float s, float contentBottom);
// Top-left corner under the anchor on a monitor rectangle.
POINT Place(const RECT& anchor, const RECT& monitor, int width, float s);
// Corner diameter of the window region used before Windows 11.
int RegionRadius(float s);

// The last item holding the point whose kind can be hit; -1 for none.
int32_t HitTest(const std::vector<PanelItem>& items, float x, float y);
// As HitTest, the sliders counted as none.
int32_t HoverAt(const std::vector<PanelItem>& items, float x, float y);

// Right end of a slider's fill for a fraction (clamped to 0..1).
float SliderEnd(const PanelItem& slider, float fraction);
// Fraction of a slider for a client x, clamped to 0..1.
float SliderFraction(const PanelItem& slider, float x);

// A wheel step on the volume: the new volume, within 0..1.
float WheelVolume(float volume, int delta);
// A wheel step on the brightness: whether to ask at all (not while the
// brightness is unknown or not adjustable) and the percentage to ask for,
// which the controls clamp.
bool WheelBrightness(int brightness, int delta, int* ask);

// Shortens text until it fits into width by the measurer, two code points a
// round ending in "…"; three code points or fewer are never cut.
std::wstring FitText(const std::wstring& text, float width, const std::function<float(const std::wstring&)>& measure);

// Icon-font glyph of a network row by signal strength.
wchar_t SignalGlyph(int signal);
// Second line of the Wi-Fi and Bluetooth rows.
std::wstring RadioSubtitle(bool wifi, int radioState, const std::wstring& ssid);
// Title, section and settings link texts of a sub-page.
std::wstring PageTitle(int32_t page);
std::wstring SectionTitle(int32_t page);
std::wstring SettingsLinkText(int32_t page);
// Message of an empty or switched-off list.
std::wstring EmptyMessage(int32_t page, const Controls::ControlState& state);

// The outside-click poll: whether a press (Escape or a mouse button) closes
// the panel. A press on the anchor is left to the bar's button.
bool OutsideClickHides(bool escape, bool button, POINT cursor, const RECT& window, const RECT& anchor);

// The feedback click as a complete WAV file.
std::vector<uint8_t> FeedbackWav();

}  // namespace ControlCenterLayout

// The panel window: one per process, made on the first Show and then only
// hidden and shown. It never takes the focus; a 60 ms poll closes it on an
// outside press or Esc. UI thread only.
class Panel : public SurfaceWindow {
 public:
  void Paint(ID2D1DeviceContext* dc) override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Builds the items of the current page and places the window.
  void Layout();
  int32_t HitTest(int x, int y) const;
  void Activate(int32_t index);
  void DragSlider(int32_t kind, int x);
  void OnStateChange();

  SysStatus* status = nullptr;
  HMONITOR monitor = nullptr;
  RECT anchor{};
  int32_t page = 0;
  std::vector<PanelItem> items;
  int32_t hover = -1;
  int32_t pressed = -1;
  int32_t drag = 0;
  bool reopenVolume = false;
  // Whether the material was applied on the last layout; without it the
  // background is nearly opaque.
  bool backdropApplied = false;

  static constexpr UINT_PTR kPollTimer = 1;
  static constexpr UINT_PTR kNetworksTimer = 2;
  static constexpr UINT_PTR kRefreshTimer = 3;
};

namespace ControlCenter {
// Opens the panel under the anchor (screen pixels), or hides it when open.
void Show(SysStatus* status, HMONITOR monitor, const RECT& anchor);
void Hide();
bool IsOpen();
// Hides, clears the controls' change callback and deletes the panel.
void Destroy();
// The one panel; null before the first Show.
Panel* Get();
// Plays the feedback click (built once, kept in memory).
void PlayClick();
// Tests: counts every PlayClick.
int ClickCount();
}  // namespace ControlCenter
