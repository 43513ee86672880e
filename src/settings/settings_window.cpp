#include "settings/settings_window.h"

#include <dwmapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cwchar>

#include "base/ini_file.h"
#include "base/log.h"
#include "base/util.h"
#include "desktop/window_tracker.h"
#include "gfx/gfx.h"
#include "ui/dialogs.h"
#include "ui/popup_menu.h"

namespace {

constexpr UINT_PTR kSaveTimer = 1;
constexpr UINT_PTR kAccountTimer = 2;
constexpr UINT kSaveDelayMs = 600;
constexpr DWORD kDwmUseImmersiveDarkMode = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE

void SetDarkCaption(HWND hwnd) {
  BOOL dark = Gfx::Get().dark ? TRUE : FALSE;
  DwmSetWindowAttribute(hwnd, kDwmUseImmersiveDarkMode, &dark, sizeof(dark));
}

HWND g_current = nullptr;  // the settings window's handle while it is open

}  // namespace

SettingsWindow::SettingsWindow() = default;

SettingsWindow::~SettingsWindow() { Close(); }

std::unique_ptr<SettingsWindow> MakeSettingsWindow() { return std::make_unique<SettingsWindow>(); }

std::wstring SettingsWindow::PageName() const {
  if (page >= 0 && static_cast<size_t>(page) < pages.size()) return pages[static_cast<size_t>(page)];
  if (page >= 0 && page < kSettingsPageCount) return kSettingsPages[page];
  return L"";
}

int SettingsWindow::OptionType(int option) const {
  if (option < 0 || static_cast<size_t>(option) >= options.size()) return -1;
  return options[static_cast<size_t>(option)].type;
}

std::wstring WindowIniPath() { return Config::DataDir() + L"\\window.ini"; }

RECT PrimaryWorkArea() {
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  HMONITOR mon = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  if (mon && GetMonitorInfoW(mon, &mi)) return mi.rcWork;
  return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

void SaveSettingsWindowSize(HWND hwnd) {
  if (!hwnd || !IsWindow(hwnd) || IsIconic(hwnd) || IsZoomed(hwnd)) return;
  RECT r;
  if (!GetWindowRect(hwnd, &r)) return;
  std::wstring path = WindowIniPath();
  WriteIniInt(path, L"Settings", L"W", r.right - r.left);
  WriteIniInt(path, L"Settings", L"H", r.bottom - r.top);
}

HWND SettingsWindow::Current() { return g_current; }

void SettingsWindow::Open(const std::wstring& displayName) {
  if (!displayName.empty()) {
    screen = displayName;
    page = 1;
  }
  if (!hwnd) {
    pages.assign(kSettingsPages, kSettingsPages + kSettingsPageCount);
    const float s0 = static_cast<float>(GetDpiForSystem()) / 96.f;
    const RECT work = PrimaryWorkArea();
    const std::wstring ini = WindowIniPath();
    RECT r = InitialSettingsRect(ReadIniInt(ini, L"Settings", L"W", 0),
                                 ReadIniInt(ini, L"Settings", L"H", 0), s0, work);
    if (!Create(L"Quorvane.Settings", L"Ajustes de Quorvane",
                WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX,
                WS_EX_NOREDIRECTIONBITMAP | WS_EX_APPWINDOW, r.left, r.top, r.right - r.left,
                r.bottom - r.top)) {
      Log(L"settings: window creation failed (%lu)", GetLastError());
      return;
    }
    g_current = hwnd;
    SetDarkCaption(hwnd);
    RECT c{};
    GetClientRect(hwnd, &c);
    width = std::max(1, static_cast<int>(c.right - c.left));
    height = std::max(1, static_cast<int>(c.bottom - c.top));
  }
  BuildRows();
  ShowWindow(hwnd, SW_SHOWNORMAL);
  ActivateWindow(hwnd);
}

void SettingsWindow::Close(bool atExit) {
  if (!hwnd) return;
  scopeChosen = false;
  sliderRow = -1;
  draggingScrollbar = false;
  KillTimer(hwnd, kSaveTimer);
  KillTimer(hwnd, kAccountTimer);
  pollUntil = 0;
  g_config.Save();
  if (g_current == hwnd) g_current = nullptr;
  if (atExit) LeaveSurfaceToExit();
  Destroy();
  rows.clear();
  options.clear();
}

void SettingsWindow::OnConfigApplied() {
  if (!hwnd || applying || sliderRow >= 0) return;
  BuildRows();
}

void SettingsWindow::BuildRows() {
  rows.clear();
  if (page != lastPage || screen != lastScreen) scroll = 0;
  lastPage = page;
  lastScreen = screen;
  accountsState = AccountsFingerprint();
  const std::wstring name = PageName();
  const bool perPage = IsPerDisplayPage(name);
  const std::vector<DisplayInfo> displays = EnumDisplays();
  bool known = false;
  for (const DisplayInfo& d : displays)
    if (d.deviceName == screen) known = true;
  perDisplay = false;
  Config* target = &g_config;
  if (displays.size() <= 1 || !known) {
    screen.clear();
  } else if (perPage && !screen.empty()) {
    edited = Config::ForDisplay(g_config, screen);
    perDisplay = true;
    target = &edited;
  }
  options = BuildOptionTable(*target);
  if (name == L"Acerca de") {
    BuildAboutPage();
  } else if (name == L"Plugins") {
    BuildPluginsPage();
  } else {
    BuildOptionPage();
    if (name == L"General") AppendGeneralActions();
    if (name == L"Barra de menús") AppendSensorActions();
    if (name == L"Notch") AppendNotchActions();
  }
  Layout();
  dirty = true;
}

void SettingsWindow::BuildOptionPage() {
  const std::wstring name = PageName();
  const std::vector<DisplayInfo> displays = EnumDisplays();
  if (IsPerDisplayPage(name) && displays.size() > 1) {
    size_t start = rows.size();
    SettingsRow scope;
    scope.kind = kRowButton;
    scope.label = L"Configurar";
    scope.value = L"Todas las pantallas";
    for (const DisplayInfo& d : displays)
      if (!screen.empty() && d.deviceName == screen) scope.value = d.label;
    scope.wide = true;
    scope.action = [this] { ChooseScope(); };
    rows.push_back(scope);

    SettingsRow identify;
    identify.kind = kRowButton;
    identify.label = L"Mostrar el número de cada pantalla en ella";
    identify.value = L"Identificar pantallas";
    identify.buttonWidth = 190;
    identify.action = [displays] { IdentifyScreens(displays); };
    rows.push_back(identify);

    if (perDisplay) {
      SettingsRow general;
      general.kind = kRowButton;
      general.label = L"Esta pantalla usa ajustes propios para las opciones de abajo";
      general.value = L"Usar generales";
      general.action = [this] {
        g_config.ScreenSets.erase(Config::StableDisplayId(screen));
        applying = true;
        if (onApplied) onApplied();
        applying = false;
        if (hwnd) SetTimer(hwnd, kSaveTimer, kSaveDelayMs, nullptr);
        BuildRows();
      };
      rows.push_back(general);
    }
    CloseGroup(start);
  }

  if (name == L"General") {
    size_t start = rows.size();
    struct Master {
      const wchar_t* name;
      uint8_t Config::*field;
    };
    const Master masters[] = {
        {L"Barra de menús", &Config::MenuBarEnabled},
        {L"Dock", &Config::DockEnabled},
        {L"Notch", &Config::NotchEnabled},
    };
    for (const Master& m : masters) {
      SettingsRow row;
      row.kind = kRowButton;
      row.label = std::wstring(L"Usar ") + m.name;
      row.value = g_config.*(m.field) ? L"Activado" : L"Desactivado";
      uint8_t Config::*field = m.field;
      row.action = [this, field] {
        g_config.*field = g_config.*field ? 0 : 1;
        ApplyChange();
        BuildRows();
      };
      rows.push_back(row);
    }
    if (!g_config.MenuBarEnabled && !g_config.DockEnabled) {
      SettingsRow info;
      info.kind = kRowInfo;
      info.label = L"Sin barra ni Dock";
      info.value = L"para volver aquí, abre Quorvane otra vez desde Inicio";
      rows.push_back(info);
    }
    CloseGroup(start);
  }

  AppendOptionRows(rows, options, name, perDisplay);
}

float SettingsWindow::Layout() {
  tabRects.clear();
  for (size_t i = 0; i < pages.size(); ++i) tabRects.push_back(SettingsTabRect(static_cast<int>(i), s));
  auto type = [this](int option) { return OptionType(option); };
  contentHeight = LayoutSettingsRows(rows, static_cast<float>(width), s, scroll, type);
  float clamped = ClampSettingsScroll(scroll, contentHeight, static_cast<float>(height));
  if (clamped != scroll) {
    scroll = clamped;
    contentHeight = LayoutSettingsRows(rows, static_cast<float>(width), s, scroll, type);
  }
  return contentHeight;
}

void SettingsWindow::SetScroll(float value) {
  scroll = ClampSettingsScroll(value, contentHeight, static_cast<float>(height));
  Layout();
  dirty = true;
}

int SettingsWindow::RowAt(float x, float y) const {
  for (size_t i = 0; i < rows.size(); ++i)
    if (PointInRectF(rows[i].rowRect, x, y)) return static_cast<int>(i);
  return -1;
}

bool SettingsWindow::ScrollbarRects(RectF& track, RectF& thumb) const {
  return SettingsScrollbar(static_cast<float>(width), static_cast<float>(height), s, scroll,
                           contentHeight, track, thumb);
}

void SettingsWindow::CloseGroup(size_t first) { CloseSettingsGroup(rows, first); }

void SettingsWindow::ChooseScope() {
  const SettingsRow* anchor = nullptr;
  for (const SettingsRow& r : rows)
    if (r.wide) {
      anchor = &r;
      break;
    }
  if (!anchor || !hwnd) return;
  std::vector<MenuItem> items;
  MenuItem all;
  all.text = L"Todas las pantallas";
  all.mark = screen.empty() ? MenuMark::Check : MenuMark::None;
  all.action = [this] {
    scopeChosen = true;
    screen.clear();
    if (hwnd) BuildRows();
  };
  items.push_back(all);
  MenuItem sep;
  sep.kind = MenuKind::Separator;
  items.push_back(sep);
  for (const DisplayInfo& d : EnumDisplays()) {
    MenuItem item;
    item.text = d.label;
    auto it = g_config.ScreenSets.find(Config::StableDisplayId(d.deviceName));
    if (it != g_config.ScreenSets.end() && !it->second.empty()) item.text += L"  (personalizada)";
    item.mark = d.deviceName == screen ? MenuMark::Check : MenuMark::None;
    std::wstring device = d.deviceName;
    item.action = [this, device] {
      scopeChosen = true;
      screen = device;
      if (hwnd) BuildRows();
    };
    items.push_back(item);
  }
  POINT pt{static_cast<LONG>(anchor->controlRect.left),
           static_cast<LONG>(anchor->controlRect.bottom + 2 * s)};
  ClientToScreen(hwnd, &pt);
  PopupMenu::Show(std::move(items), pt, 0, nullptr);
}

void SettingsWindow::ApplyChange() {
  RaiseMagnifiedSize(g_config);
  if (!screen.empty() && IsPerDisplayPage(PageName())) {
    RaiseMagnifiedSize(edited);
    DiffIntoOverrides(g_config.ScreenSets, Config::StableDisplayId(screen), edited, g_config);
  }
  applying = true;
  if (onApplied) onApplied();
  applying = false;
  if (hwnd) SetTimer(hwnd, kSaveTimer, kSaveDelayMs, nullptr);
  dirty = true;
}

namespace {

bool IsOptionRow(const std::vector<SettingsRow>& rows, const std::vector<OptionDesc>& options,
                 int row) {
  if (row < 0 || static_cast<size_t>(row) >= rows.size()) return false;
  const SettingsRow& r = rows[static_cast<size_t>(row)];
  return r.kind == kRowOption && r.option >= 0 && static_cast<size_t>(r.option) < options.size();
}

}  // namespace

void SettingsWindow::FlipToggle(int row) {
  if (!IsOptionRow(rows, options, row)) return;
  const OptionDesc& d = options[static_cast<size_t>(rows[static_cast<size_t>(row)].option)];
  if (d.type != kOptToggle) return;
  d.Set(d.Get() ? 0 : 1);
  ApplyChange();
}

void SettingsWindow::DragSlider(int row, float x) {
  if (!IsOptionRow(rows, options, row)) return;
  const SettingsRow& r = rows[static_cast<size_t>(row)];
  const OptionDesc& d = options[static_cast<size_t>(r.option)];
  if (d.type != kOptSlider) return;
  int32_t v = SliderValueAt(r.controlRect, s, d.min, d.max, d.step, x);
  if (v == d.Get()) return;
  d.Set(v);
  ApplyChange();
}

void SettingsWindow::ChooseRow(int row) {
  if (!IsOptionRow(rows, options, row) || !hwnd) return;
  const SettingsRow& r = rows[static_cast<size_t>(row)];
  const size_t index = static_cast<size_t>(r.option);
  const OptionDesc& d = options[index];
  const std::wstring key = d.key ? d.key : L"";
  const int32_t current = d.Get();
  std::vector<MenuItem> items;
  std::vector<std::wstring> labels = OptionChoices(d);
  for (size_t i = 0; i < labels.size(); ++i) {
    MenuItem item;
    item.text = labels[i];
    item.mark = static_cast<int32_t>(i) == current ? MenuMark::Check : MenuMark::None;
    const int32_t value = static_cast<int32_t>(i);
    // Found again by index and key: a rebuild may have replaced the table,
    // and the window may be gone by the time an item is picked.
    item.action = [this, index, key, value] {
      if (!hwnd || index >= options.size() || !options[index].key || key != options[index].key)
        return;
      options[index].Set(value);
      ApplyChange();
    };
    items.push_back(item);
  }
  POINT pt{static_cast<LONG>(r.controlRect.left), static_cast<LONG>(r.controlRect.bottom + 2 * s)};
  ClientToScreen(hwnd, &pt);
  PopupMenu::Show(std::move(items), pt, 0, nullptr);
}

void SettingsWindow::PickColour(int row) {
  if (!IsOptionRow(rows, options, row) || !hwnd) return;
  const size_t index = static_cast<size_t>(rows[static_cast<size_t>(row)].option);
  const std::wstring key = options[index].key ? options[index].key : L"";
  int chosen = 0;
  if (!Dialogs::PickColour(hwnd, options[index].Get() & 0xFFFFFF, &chosen)) return;
  if (!hwnd || index >= options.size() || !options[index].key || key != options[index].key) return;
  options[index].Set(chosen & 0xFFFFFF);
  ApplyChange();
}

LRESULT SettingsWindow::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  const float x = static_cast<float>(GET_X_LPARAM(lParam));
  const float y = static_cast<float>(GET_Y_LPARAM(lParam));
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  switch (msg) {
    case WM_SIZE:
      width = std::max(1, static_cast<int>(LOWORD(lParam)));
      height = std::max(1, static_cast<int>(HIWORD(lParam)));
      Layout();
      dirty = true;
      return 0;
    case WM_GETMINMAXINFO: {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
      mmi->ptMinTrackSize.x = static_cast<LONG>(640 * s);
      mmi->ptMinTrackSize.y = static_cast<LONG>(420 * s);
      return 0;
    }
    case WM_DPICHANGED: {
      UpdateScale();
      const RECT* r = reinterpret_cast<const RECT*>(lParam);
      if (r)
        SetWindowPos(hwnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      RECT c{};
      GetClientRect(hwnd, &c);
      width = std::max(1, static_cast<int>(c.right - c.left));
      height = std::max(1, static_cast<int>(c.bottom - c.top));
      Layout();
      dirty = true;
      return 0;
    }
    case WM_CLOSE: {
      SaveSettingsWindowSize(hwnd);
      HWND self = hwnd;
      // Never destroyed inside its own close message; the object and the
      // window are checked again in case either went meanwhile.
      std::weak_ptr<char> alive = alive_;
      PostToUi([this, self, alive] {
        if (!alive.expired() && hwnd == self) Close();
      });
      return 0;
    }
    case WM_EXITSIZEMOVE:
      SaveSettingsWindowSize(hwnd);
      return 0;
    case WM_WININICHANGE:
      SetDarkCaption(hwnd);
      dirty = true;
      return DefaultProc(msg, wParam, lParam);
    case WM_TIMER:
      if (wParam == kSaveTimer) {
        KillTimer(hwnd, kSaveTimer);
        g_config.Save();
        return 0;
      }
      if (wParam == kAccountTimer) {
        OnAccountTimer();
        return 0;
      }
      return DefaultProc(msg, wParam, lParam);
    case WM_LBUTTONDOWN: {
      RectF track{}, thumb{};
      switch (ScrollbarPress(W, H, s, scroll, contentHeight, x, y)) {
        case 1:
          ScrollbarRects(track, thumb);
          draggingScrollbar = true;
          grabOffset = y - thumb.top;
          SetCapture(hwnd);
          dirty = true;
          return 0;
        case 2:
          SetScroll(scroll - 0.85f * H);
          return 0;
        case 3:
          SetScroll(scroll + 0.85f * H);
          return 0;
        default:
          break;
      }
      for (size_t i = 0; i < tabRects.size(); ++i) {
        if (!PointInRectF(tabRects[i], x, y)) continue;
        page = static_cast<int>(i);
        if (!scopeChosen && screen.empty() && IsPerDisplayPage(PageName()) &&
            EnumDisplays().size() > 1)
          screen = MonitorDeviceName(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST));
        BuildRows();
        return 0;
      }
      const int i = RowAt(x, y);
      if (i < 0) return 0;
      const SettingsRow& row = rows[static_cast<size_t>(i)];
      switch (RouteSettingsClick(row, OptionType(row.option), x, y, s)) {
        case RowHit::Action: {
          auto fn = row.action;
          if (fn) fn();
          break;
        }
        case RowHit::SmallAction: {
          auto fn = row.smallAction;
          if (fn) fn();
          break;
        }
        case RowHit::ActionLeft: {
          auto fn = row.actionLeft;
          if (fn) fn();
          break;
        }
        case RowHit::FlipOption:
          FlipToggle(i);
          break;
        case RowHit::OpenOption:
          if (OptionType(row.option) == kOptColour)
            PickColour(i);
          else
            ChooseRow(i);
          break;
        case RowHit::SlideOption:
          sliderRow = i;
          SetCapture(hwnd);
          DragSlider(i, x);
          break;
        default:
          break;
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (draggingScrollbar) {
        float next = ScrollbarDragScroll(W, H, s, scroll, contentHeight, y, grabOffset);
        if (next != scroll) SetScroll(next);
      } else if (sliderRow >= 0) {
        DragSlider(sliderRow, x);
      }
      return 0;
    case WM_LBUTTONUP:
      if (draggingScrollbar) {
        draggingScrollbar = false;
        if (GetCapture() == hwnd) ReleaseCapture();
        dirty = true;
      } else if (sliderRow >= 0) {
        sliderRow = -1;
        ReleaseCapture();
      }
      return 0;
    case WM_MOUSEWHEEL:
      SetScroll(WheelSettingsScroll(scroll, GET_WHEEL_DELTA_WPARAM(wParam), s, contentHeight, H));
      return 0;
    case WM_CAPTURECHANGED:
      sliderRow = -1;
      draggingScrollbar = false;
      return 0;
    default:
      return DefaultProc(msg, wParam, lParam);
  }
}
