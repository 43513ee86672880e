// One menu bar per display: the logo, the active application's name and
// menu titles on the left; hosted tray icons, plugin items, status items and
// the clock on the right. The computations live in menubar_layout; this class
// holds the state and does the window work. UI thread only.
#pragma once
#include <windows.h>
#include <d2d1_1.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/config.h"
#include "desktop/appbar.h"
#include "gfx/surface.h"
#include "menubar/menubar_layout.h"
#include "menubar/menus/win32_menus.h"
#include "plugins/plugins.h"

class TrayHost;
class SysStatus;
class UiaMenus;
class Sensors;
struct UiaTitlesResult;

class MenuBar : public SurfaceWindow {
 public:
  using Slot = MenuBarSlot;

  MenuBar() = default;
  ~MenuBar() override;

  bool Animate(double now, float dt) override;
  void Paint(ID2D1DeviceContext* dc) override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Callbacks the shell sets on every menu bar.
  std::function<void(const std::wstring& displayName)> onOpenSettings;
  std::function<void()> onQuit;
  std::function<void()> onRestart;
  std::function<void()> onCheckUpdates;
  std::function<void()> onSettingsChanged;
  std::function<void(bool)> onFullscreen;
  // Mission control lives beside the bar: the shell gives its toggle and the
  // name of its shortcut.
  std::function<void()> onMissionControl;
  std::function<std::wstring()> missionShortcut;
  std::vector<PluginItem> pluginItems;
  std::wstring screenName;
  HMONITOR monitor = nullptr;
  Config config;
  TrayHost* tray = nullptr;
  Sensors* sensors = nullptr;
  bool tintActive = false;
  bool backdropLight = false;
  float tint[4] = {0, 0, 0, 0};
  int32_t tipSlot = -1;
  SysStatus* status = nullptr;
  UiaMenus* uia = nullptr;
  AppBar appBar;
  std::vector<Slot> slots;
  std::vector<Win32MenuTitle> win32Titles;
  std::vector<std::wstring> uiaTitles;
  HWND target = nullptr;
  std::wstring appName;
  std::wstring appPath;
  int32_t openSlot = -1, hoverSlot = -1, pressedSlot = -1;
  bool trackingLeave = false;
  POINT lastMove{-1, -1};  // where the last WM_MOUSEMOVE put the pointer
  bool layoutDirty = false;
  bool fullscreenHidden = false;
  bool win32MenuInitDone = false;
  double introStart = 0;
  bool introActive = false;
  float introOffset = 0;

  // Besides the record: whether the backdrop material really applied (the
  // translucent style is drawn denser without it) and the closures' token.
  bool backdropApplied = false;
  std::shared_ptr<bool> lifeToken = std::make_shared<bool>(true);

  bool Create(TrayHost* trayHost, SysStatus* systemStatus, UiaMenus* reader, const std::wstring& displayName);
  void ApplyConfig();
  void Invalidate();
  void OnForeground(HWND window);
  void OnUiaTitles(const UiaTitlesResult& result);
  void ScheduleRefresh(unsigned ms);
  void SetFullscreenHidden(bool hidden);
  void KeepOnTop();
  int ClockTimeout() const;
  std::wstring ClockText() const;
  std::wstring TempText(bool cpu) const;
  std::wstring DesktopName() const;
  int32_t HitTest(float x, float y) const;
  bool IsMenuSlot(int32_t index) const;
  std::optional<PluginItem> PluginItemFor(const Slot& slot) const;
  bool IsTransparent() const;
  void Layout();
  HWND Window() const { return hwnd; }

  // Painting, slide-in, colour and input.
  void Click(int32_t index, bool right);
  void OpenIfMenu(int32_t index);
  void OpenSlot(int32_t index);
  void ShowTrayMenu(const Slot& slot);
  std::vector<MenuItem> LogoMenuItems();
  std::vector<MenuItem> StatusMenuItems(int32_t kind);
  // The application name's and the "Ventana" title's drop-downs, and a
  // plugin item's menu (empty when the item is gone).
  std::vector<MenuItem> AppMenuItems();
  std::vector<MenuItem> WindowMenuItems();
  std::vector<MenuItem> PluginMenuItems(const Slot& slot);
  void RefreshTint();
  bool SampleBackdrop();
  void IntroSlide(double now);
  void ShowTempTip(const Slot& slot);
  void ShowPluginTip(const Slot& slot);
  void DrawStatusIcon(ID2D1DeviceContext* dc, const Slot& slot, const D2D1_COLOR_F& colour);
  void ReleaseDeviceResources() override;

  // The text width the layout and the benchmark measure with.
  float MeasureSlotText(const std::wstring& text, BarFont font) const;

 private:
  MenuBarLayoutInput LayoutInput() const;
  RECT SlotScreenRect(const Slot& slot) const;
  POINT TipPoint(const Slot& slot) const;
  void DrawGlyph(ID2D1DeviceContext* dc, const Slot& slot, wchar_t glyph, D2D1_COLOR_F colour,
                 float opacity);
  void DrawBarText(ID2D1DeviceContext* dc, const std::wstring& text, IDWriteTextFormat* format, float x,
                   const D2D1_COLOR_F& colour);
  void DrawTemp(ID2D1DeviceContext* dc, IDWriteTextFormat* format, float& x, bool cpu,
                const D2D1_COLOR_F& colour);
  void DrawBattery(ID2D1DeviceContext* dc, const Slot& slot, const D2D1_COLOR_F& colour);
  void DrawControlCenter(ID2D1DeviceContext* dc, const Slot& slot, const D2D1_COLOR_F& colour);
  void DrawTrayIcon(ID2D1DeviceContext* dc, const Slot& slot);
  void DrawPlugin(ID2D1DeviceContext* dc, const Slot& slot, const D2D1_COLOR_F& colour);
  bool TrayIconMatches(const Slot& slot) const;

  // Widths measured for the layout, per format: titles, names and icons
  // keep their texts from one layout to the next. Emptied when the font,
  // size or weight changes or when it grows large.
  struct MeasureCache {
    std::wstring family;
    float size = 0;
    uint32_t weight = 0;
    std::unordered_map<std::wstring, float> widths;
  };
  mutable MeasureCache measured_[3];

  // Paint state: see-through with shadows, and the shadow colour.
  bool seeThrough_ = false;
  D2D1_COLOR_F shadow_{0, 0, 0, 0};
};

// Draws the "Manzana" logo: the apple path scaled to size / 20 of its 24-unit
// box with the design point (12, 12.5) at (cx, cy).
void DrawLogoPath(ID2D1DeviceContext* dc, float cx, float cy, float size, const D2D1_COLOR_F& colour);
