#include "settings/settings_layout.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "base/strings.h"

const wchar_t* const kSettingsPages[kSettingsPageCount] = {
    L"General", L"Dock", L"Barra de menús", L"Notch", L"Plugins", L"Acerca de",
};

bool IsPerDisplayPage(const std::wstring& page) {
  return page == L"Dock" || page == L"Barra de menús" || page == L"Notch";
}

RectF SettingsTabRect(int i, float s) {
  float top = 52 * s + 34 * s * static_cast<float>(i);
  return RectF{10 * s, top, 200 * s, top + 30 * s};
}

namespace {

// Width and height of a row's control in device-independent units.
void ControlSize(const SettingsRow& row, int optionType, float& w, float& h) {
  switch (row.kind) {
    case kRowOption:
      switch (optionType) {
        case kOptToggle: w = 40; h = 22; return;
        case kOptSlider: w = 230; h = 26; return;
        case kOptColour: w = 130; h = 26; return;
        default: w = 190; h = 26; return;
      }
    case kRowButton:
      w = row.buttonWidth > 0 ? row.buttonWidth : (row.wide ? 300.f : 130.f);
      h = 26;
      return;
    case kRowToggle:
    case kRowDoubleToggle:
      w = 40; h = 22;
      return;
    default:
      w = 0; h = 26;
      return;
  }
}

}  // namespace

float LayoutSettingsRows(std::vector<SettingsRow>& rows, float W, float s, float scroll,
                         const std::function<int(int option)>& optionType) {
  float y = 70 * s - scroll;
  const float r = W - 42 * s;
  for (SettingsRow& row : rows) {
    if (row.groupStart) y += 14 * s;
    row.rowRect = RectF{238 * s, y, W - 28 * s, y + 44 * s};
    int type = row.kind == kRowOption && optionType ? optionType(row.option) : -1;
    float w = 0, h = 0;
    ControlSize(row, type, w, h);
    w *= s;
    h *= s;
    const float centre = y + 22 * s;
    float right = r;
    if (row.kind == kRowButton && row.smallAction) {
      row.smallRect = RectF{r - 30 * s, centre - h / 2, r, centre + h / 2};
      right = r - 38 * s;
    } else {
      row.smallRect = RectF{};
    }
    row.controlRect = RectF{right - w, centre - h / 2, right, centre + h / 2};
    if (row.kind == kRowDoubleToggle) {
      float left = r - 40 * s - 64 * s - 14 * s - 40 * s;
      row.leftRect = RectF{left, row.controlRect.top, left + 40 * s, row.controlRect.bottom};
    } else {
      row.leftRect = RectF{};
    }
    y = row.rowRect.bottom;
  }
  return y + scroll + 30 * s;
}

float MaxSettingsScroll(float contentHeight, float H) { return std::max(0.f, contentHeight - H); }

float ClampSettingsScroll(float scroll, float contentHeight, float H) {
  return std::clamp(scroll, 0.f, MaxSettingsScroll(contentHeight, H));
}

float WheelSettingsScroll(float scroll, int delta, float s, float contentHeight, float H) {
  return ClampSettingsScroll(scroll - (static_cast<float>(delta) / 120.f) * 48 * s, contentHeight,
                             H);
}

bool SettingsScrollbar(float W, float H, float s, float scroll, float contentHeight, RectF& track,
                       RectF& thumb) {
  if (!(contentHeight - H > 1)) return false;
  track = RectF{W - 13 * s, 8 * s, W - 5 * s, H - 8 * s};
  float g = std::max(H * (H - 16 * s) / contentHeight, 36 * s);
  float t = std::clamp(scroll / (contentHeight - H), 0.f, 1.f);
  float top = 8 * s + (H - 16 * s - g) * t;
  thumb = RectF{track.left, top, track.right, top + g};
  return true;
}

int ScrollbarPress(float W, float H, float s, float scroll, float contentHeight, float x,
                   float y) {
  RectF track{}, thumb{};
  if (!SettingsScrollbar(W, H, s, scroll, contentHeight, track, thumb)) return 0;
  if (x < track.left - 5 * s) return 0;
  if (y >= thumb.top && y < thumb.bottom) return 1;
  return y < thumb.top ? 2 : 3;
}

float ScrollbarDragScroll(float W, float H, float s, float scroll, float contentHeight, float y,
                          float grabOffset) {
  RectF track{}, thumb{};
  if (!SettingsScrollbar(W, H, s, scroll, contentHeight, track, thumb)) return scroll;
  float free = (track.bottom - track.top) - (thumb.bottom - thumb.top);
  if (!(free > 1)) return scroll;
  return ClampSettingsScroll((y - grabOffset - track.top) / free * (contentHeight - H),
                             contentHeight, H);
}

RowHit RouteSettingsClick(const SettingsRow& row, int optionType, float x, float y, float s) {
  switch (row.kind) {
    case kRowButton:
      if (row.smallAction && PointInRectF(row.smallRect, x, y)) return RowHit::SmallAction;
      if (PointInRectF(row.controlRect, x, y)) return RowHit::Action;
      return RowHit::None;
    case kRowToggle:
      return RowHit::Action;
    case kRowDoubleToggle:
      if (x >= row.controlRect.left - 70 * s) return RowHit::Action;
      if (x >= row.leftRect.left - 70 * s && x <= row.leftRect.right) return RowHit::ActionLeft;
      return RowHit::None;
    case kRowOption:
      switch (optionType) {
        case kOptToggle:
          return RowHit::FlipOption;
        case kOptSlider:
          if (x >= row.controlRect.left - 10 * s && x <= row.controlRect.right - 60 * s)
            return RowHit::SlideOption;
          return RowHit::None;
        case kOptChoice:
        case kOptColour:
          return PointInRectF(row.controlRect, x, y) ? RowHit::OpenOption : RowHit::None;
        default:
          return RowHit::None;
      }
    default:
      return RowHit::None;
  }
}

int32_t SliderValueAt(const RectF& control, float s, int32_t min, int32_t max, int32_t step,
                      float x) {
  float trackWidth = control.right - 64 * s - control.left;
  float t = std::clamp((x - control.left) / std::max(trackWidth, 1.f), 0.f, 1.f);
  if (step <= 0) step = 1;
  double k = std::round(static_cast<double>(max - min) * t / step);
  double v = static_cast<double>(min) + static_cast<double>(step) * k;
  if (max < min) return min;
  return static_cast<int32_t>(std::clamp(v, static_cast<double>(min), static_cast<double>(max)));
}

std::vector<std::wstring> OptionChoices(const OptionDesc& d) {
  if (!d.choices) return {};
  return SplitString(d.choices, L'|');
}

std::wstring OptionValueText(const OptionDesc& d) {
  int32_t v = d.Get();
  switch (d.type) {
    case kOptChoice: {
      std::vector<std::wstring> labels = OptionChoices(d);
      if (v < 0 || static_cast<size_t>(v) >= labels.size()) return L"";
      return labels[static_cast<size_t>(v)];
    }
    case kOptSlider:
      return std::to_wstring(v) + (d.suffix ? d.suffix : L"");
    case kOptColour:
      return FormatW(L"#%06X", static_cast<unsigned>(v) & 0xFFFFFFu);
    default:
      return L"";
  }
}

RECT InitialSettingsRect(int storedW, int storedH, float s, const RECT& work) {
  const int minW = static_cast<int>(640 * s), minH = static_cast<int>(420 * s);
  int w = storedW, h = storedH;
  if (storedW < minW || storedH < minH) {
    w = static_cast<int>(780 * s);
    h = static_cast<int>(600 * s);
  }
  const int wl = static_cast<int>(work.left), wt = static_cast<int>(work.top);
  const int ww = static_cast<int>(work.right - work.left), wh = static_cast<int>(work.bottom - work.top);
  w = std::max(std::min(w, ww), minW);
  h = std::max(std::min(h, wh), minH);
  int x = std::max(wl + (ww - w) / 2, wl);
  int y = std::max(wt + (wh - h) / 2, wt);
  return RECT{x, y, x + w, y + h};
}

void RaiseMagnifiedSize(Config& c) {
  if (c.MagnifiedSize < c.IconSize) c.MagnifiedSize = c.IconSize;
}

void DiffIntoOverrides(ScreenOverrides& overrides, const std::wstring& displayId,
                       const Config& edited, const Config& global) {
  Config e = edited, g = global;
  std::vector<OptionDesc> te = BuildOptionTable(e), tg = BuildOptionTable(g);
  auto& entry = overrides[displayId];
  for (size_t i = 0; i < te.size() && i < tg.size(); ++i) {
    if (!Config::IsPerScreenKey(te[i].key)) continue;
    int32_t ve = te[i].Get(), vg = tg[i].Get();
    if (ve == vg)
      entry.erase(te[i].key);
    else
      entry[te[i].key] = ve;
  }
  if (entry.empty()) overrides.erase(displayId);
}

void CloseSettingsGroup(std::vector<SettingsRow>& rows, size_t first) {
  if (first >= rows.size()) return;
  rows[first].groupStart = true;
  rows.back().groupEnd = true;
}

void AppendOptionRows(std::vector<SettingsRow>& rows, const std::vector<OptionDesc>& options,
                      const std::wstring& page, bool perDisplay) {
  size_t start = rows.size();
  int n = 0;
  for (size_t i = 0; i < options.size(); ++i) {
    const OptionDesc& d = options[i];
    if (!d.section || page != d.section) continue;
    if (perDisplay && !Config::IsPerScreenKey(d.key)) continue;
    bool breakHere;
    if (page == L"Notch") {
      std::wstring key = d.key;
      breakHere = key == L"NotchIntro" || key == L"NotchSpeed" ||
                  (perDisplay && key == L"NotchDropWidth");
    } else {
      breakHere = n % 6 == 0;
    }
    if (n > 0 && breakHere) {
      CloseSettingsGroup(rows, start);
      start = rows.size();
    }
    SettingsRow row;
    row.kind = kRowOption;
    row.option = static_cast<int32_t>(i);
    row.label = d.label ? d.label : L"";
    rows.push_back(std::move(row));
    ++n;
  }
  if (n > 0) CloseSettingsGroup(rows, start);
}
