#include "menubar/menubar_layout.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "menubar/sensors/temps.h"
#include "plugins/plugins.h"

namespace {

class SlotBuilder {
 public:
  SlotBuilder(const MenuBarLayoutInput& in, const BarMeasureFn& measure)
      : in_(in), measure_(measure), pad_(std::round(9 * in.s)) {}

  float TextWidth(const std::wstring& text, BarFont font) const {
    return 2 * pad_ + (measure_ ? measure_(text, font) : 0.f);
  }

  void AddRight(MenuBarSlot::Kind kind, float width, int32_t index, const std::wstring& text) {
    MenuBarSlot slot;
    slot.kind = kind;
    slot.text = text;
    slot.right = r_;
    slot.left = r_ - width;
    slot.top = 0;
    slot.bottom = in_.height;
    slot.index = index;
    r_ = slot.left;
    right_.push_back(std::move(slot));
  }

  bool AddLeft(MenuBarSlot::Kind kind, const std::wstring& text, BarFont font, int32_t index,
               HMENU menu) {
    float width = kind == MenuBarSlot::Logo ? 34 * in_.s : TextWidth(text, font);
    if (l_ + width > limit_) return false;
    MenuBarSlot slot;
    slot.kind = kind;
    slot.text = text;
    slot.left = l_;
    slot.right = l_ + width;
    slot.top = 0;
    slot.bottom = in_.height;
    slot.index = index;
    slot.menu = menu;
    l_ = slot.right;
    left_.push_back(std::move(slot));
    return true;
  }

  std::vector<MenuBarSlot> Build() {
    const float s = in_.s;
    r_ = in_.width - 8 * s;
    AddRight(MenuBarSlot::ClockSlot, TextWidth(in_.clockText, BarFont::Status), 0, in_.clockText);
    if (in_.controlCenter) AddRight(MenuBarSlot::ControlCenterSlot, 30 * s, 0, L"");
    if (in_.search) AddRight(MenuBarSlot::SearchSlot, 30 * s, 0, L"");
    if (in_.temps)
      AddRight(MenuBarSlot::TemperatureSlot, TextWidth(in_.tempText, BarFont::Status), 0, in_.tempText);
    if (in_.volume) AddRight(MenuBarSlot::VolumeSlot, 30 * s, 0, L"");
    if (in_.network) AddRight(MenuBarSlot::NetworkSlot, 30 * s, 0, L"");
    if (in_.battery) AddRight(MenuBarSlot::BatterySlot, 40 * s, 0, L"");
    if (in_.plugins) {
      const std::vector<PluginItem>& items = *in_.plugins;
      for (size_t n = items.size(); n-- > 0;) {
        const PluginItem& item = items[n];
        float width = 30 * s;
        if (!item.text.empty()) {
          width = TextWidth(item.text, BarFont::Status);
          if (!item.icon.empty() || !item.image.empty()) width += 20 * s;
        }
        AddRight(MenuBarSlot::PluginSlot, width, static_cast<int32_t>(n), item.text);
        right_.back().pluginId = item.plugin;
        right_.back().itemId = item.id;
      }
    }
    if (in_.tray) {
      if (in_.trayOverflow) AddRight(MenuBarSlot::TrayOverflow, 22 * s, 0, L"");
      for (size_t n = in_.trayIcons.size(); n-- > 0;) {
        const BarTrayIcon& icon = in_.trayIcons[n];
        AddRight(MenuBarSlot::TrayIconSlot, 26 * s, icon.index, L"");
        right_.back().trayOwner = icon.owner;
        right_.back().trayId = icon.id;
      }
    }

    l_ = 8 * s;
    limit_ = r_ - 12 * s;
    AddLeft(MenuBarSlot::Logo, L"", BarFont::Regular, 0, nullptr);
    AddLeft(MenuBarSlot::AppName, in_.appName, BarFont::Name, 0, nullptr);
    bool hasWindowMenu = false;
    for (const BarTitle& t : in_.win32Titles) {
      std::wstring lower = t.text;
      if (!lower.empty()) CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
      if (lower == L"window" || lower == L"ventana") hasWindowMenu = true;
      if (!AddLeft(MenuBarSlot::Win32Title, t.text, BarFont::Regular, t.position, t.menu)) break;
    }
    for (size_t i = 0; i < in_.uiaTitles.size(); ++i)
      if (!AddLeft(MenuBarSlot::UiaTitle, in_.uiaTitles[i], BarFont::Regular, static_cast<int32_t>(i),
                   nullptr))
        break;
    if (in_.hasTarget) {
      AppTitleFacts facts;
      facts.target = true;
      facts.showAppMenus = in_.showAppMenus;
      facts.standardMenus = in_.standardMenus;
      facts.win32 = in_.win32Titles;
      facts.uia = in_.uiaTitles;
      const AppTitleChoice choice = ChooseAppTitles(facts);
      if (choice.source == AppTitleSource::Standard) {
        for (const AppTitle& t : choice.titles)
          AddLeft(t.windowMenu ? MenuBarSlot::WindowMenuTitle : MenuBarSlot::StandardTitle, t.text,
                  BarFont::Regular, t.position, nullptr);
      } else if (!hasWindowMenu) {
        AddLeft(MenuBarSlot::WindowMenuTitle, kWindowMenuTitle, BarFont::Regular, 0, nullptr);
      }
    }
    std::vector<MenuBarSlot> out = std::move(left_);
    for (MenuBarSlot& slot : right_) out.push_back(std::move(slot));
    return out;
  }

 private:
  const MenuBarLayoutInput& in_;
  const BarMeasureFn& measure_;
  float pad_;
  float r_ = 0, l_ = 0, limit_ = 0;
  std::vector<MenuBarSlot> left_, right_;
};

}  // namespace

std::vector<MenuBarSlot> LayOutMenuBar(const MenuBarLayoutInput& in, const BarMeasureFn& measure) {
  return SlotBuilder(in, measure).Build();
}

int32_t HitTestSlots(const std::vector<MenuBarSlot>& slots, float x, float y, float height) {
  if (y < 0 || y > height + 2) return -1;
  for (size_t i = 0; i < slots.size(); ++i)
    if (slots[i].left <= x && x < slots[i].right) return static_cast<int32_t>(i);
  return -1;
}

int32_t FindSlotAgain(const MenuBarSlot& old, const std::vector<MenuBarSlot>& slots) {
  for (size_t i = 0; i < slots.size(); ++i) {
    const MenuBarSlot& s = slots[i];
    if (s.kind != old.kind) continue;
    bool same = false;
    if (s.kind == MenuBarSlot::PluginSlot)
      same = s.pluginId == old.pluginId && s.itemId == old.itemId;
    else if (s.kind == MenuBarSlot::TrayIconSlot)
      same = s.trayOwner == old.trayOwner && s.trayId == old.trayId;
    else
      same = s.index == old.index;
    if (same) return static_cast<int32_t>(i);
  }
  return -1;
}

// ---------------------------------------------------------------- clock

std::wstring FormatDatePart(const SYSTEMTIME& time, const wchar_t* picture, const DateFormatFn& format) {
  std::wstring raw;
  if (format) {
    raw = format(time, picture);
  } else {
    wchar_t buffer[64] = {};
    if (GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &time, picture, buffer, 64, nullptr) > 0)
      raw = buffer;
  }
  raw.erase(std::remove(raw.begin(), raw.end(), L'.'), raw.end());
  return raw;
}

std::wstring ClockTextAt(const SYSTEMTIME& time, const ClockOptions& options, const DateFormatFn& format) {
  std::wstring text;
  if (options.weekday) text += FormatDatePart(time, L"ddd", format) + L" ";
  if (options.date) text += FormatDatePart(time, L"d MMM", format) + L"  ";
  wchar_t buffer[64] = {};
  if (options.h24) {
    if (options.seconds)
      swprintf(buffer, 64, L"%d:%02d:%02d", time.wHour, time.wMinute, time.wSecond);
    else
      swprintf(buffer, 64, L"%d:%02d", time.wHour, time.wMinute);
  } else {
    int h12 = time.wHour % 12;
    if (h12 == 0) h12 = 12;
    const wchar_t* suffix = time.wHour < 12 ? L"AM" : L"PM";
    if (options.seconds)
      swprintf(buffer, 64, L"%02d:%02d:%02d %ls", h12, time.wMinute, time.wSecond, suffix);
    else
      swprintf(buffer, 64, L"%02d:%02d %ls", h12, time.wMinute, suffix);
  }
  return text + buffer;
}

int ClockTimeoutAt(int second, int millisecond, bool seconds) {
  if (seconds) return 1005 - millisecond;
  return 60020 - 1000 * second - millisecond;
}

std::wstring TempTextOf(bool haveReader, bool cpu, bool valid, float value) {
  if (!haveReader) return L"";
  std::wstring text = cpu ? L"CPU " : L"GPU ";
  if (!valid) return text + L"\u2014";
  wchar_t buffer[32] = {};
  swprintf(buffer, 32, L"%.0f\u00B0", static_cast<double>(value));
  return text + buffer;
}

// ---------------------------------------------------------------- slide-in and samplers

IntroSlideStep IntroSlideAt(double p, int height) {
  IntroSlideStep step;
  if (p >= 1) {
    step.done = true;
    step.visible = height;
    return step;
  }
  if (p < 0) {
    step.visible = 0;
    step.offset = static_cast<float>(-height);
    return step;
  }
  double e = 1 - (1 - p) * (1 - p) * (1 - p);
  step.visible = static_cast<int>(std::lround(e * height));
  step.offset = static_cast<float>(step.visible - height);
  return step;
}

uint32_t DominantRowColor(const uint32_t* row, int width) {
  if (!row || width <= 0) return 0;
  std::vector<uint32_t> values;
  values.reserve(static_cast<size_t>(width) / 3 + 1);
  const int from = width / 20, to = width - width / 20;
  for (int x = from; x < to; x += 3) values.push_back(row[x] & 0xFCFCFCu);
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  uint32_t best = values[0];
  size_t bestCount = 0;
  for (size_t i = 0; i < values.size();) {
    size_t j = i;
    while (j < values.size() && values[j] == values[i]) ++j;
    if (j - i > bestCount) {  // strictly more: the smaller value wins ties
      bestCount = j - i;
      best = values[i];
    }
    i = j;
  }
  return best;
}

int BackdropMedian(const uint32_t* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0) return -1;
  uint32_t bins[256] = {};
  uint32_t count = 0;
  for (int y = 0; y < height; y += 2) {
    const uint32_t* row = pixels + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; x += 3) {
      uint32_t p = row[x];
      uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      ++bins[(54 * r + 183 * g + 19 * b) >> 8];
      ++count;
    }
  }
  uint32_t running = 0;
  for (int i = 0; i < 256; ++i) {
    running += bins[i];
    if (2 * running >= count) return i;
  }
  return 255;
}

bool NextBackdropLight(bool light, int median) {
  if (median < 0) return light;
  if (light && median <= 112) return false;
  if (!light && median >= 149) return true;
  return light;
}

BarGlyph VolumeGlyph(bool muted, float volume) {
  if (muted || volume <= 0.001f) return {L'\uE74F', 1};
  if (volume < 0.34f) return {L'\uE993', 1};
  if (volume < 0.67f) return {L'\uE994', 1};
  return {L'\uE995', 1};
}

BarGlyph NetworkGlyph(bool wifi, bool connected, bool internet) {
  BarGlyph g{wifi ? L'\uE701' : L'\uE839', 1};
  if (!connected)
    g.opacity = 0.35f;
  else if (!internet)
    g.opacity = 0.6f;
  return g;
}

// ---------------------------------------------------------------- temperature tip

namespace {
void AddReadings(std::vector<TipLine>& lines, const std::vector<TempReading>& readings) {
  if (readings.empty()) {
    TipLine none;
    none.text = L"Sin lectura disponible";
    none.dim = true;
    lines.push_back(none);
    return;
  }
  // A colour no reading can have marks "the tip's own colour" below the thresholds.
  const D2D1_COLOR_F plain{-1.f, -1.f, -1.f, 0.f};
  for (const TempReading& r : readings) {
    TipLine line;
    line.text = r.name;
    wchar_t buffer[32] = {};
    swprintf(buffer, 32, L"%.0f \u00B0C", static_cast<double>(r.value));
    line.value = buffer;
    D2D1_COLOR_F c = TempColor(r.value, plain);
    line.valueColor = c.r < 0 ? D2D1_COLOR_F{0, 0, 0, 0} : c;
    lines.push_back(line);
  }
}
}  // namespace

std::vector<TipLine> TempTipLines(const TempSnapshot& snapshot) {
  std::vector<TipLine> lines;
  TipLine header;
  header.text = L"Procesador";
  header.bold = true;
  lines.push_back(header);
  AddReadings(lines, snapshot.cpuSensors);
  TipLine source;
  source.dim = true;
  if (snapshot.source == L"LibreHardwareMonitor" || snapshot.source == L"OpenHardwareMonitor")
    source.text = L"Fuente: " + snapshot.source;
  else
    source.text = L"Por núcleo: Ajustes \u2192 Barra de menús \u2192 Servicio de sensores";
  lines.push_back(source);
  header.text = L"Gráficos";
  lines.push_back(header);
  AddReadings(lines, snapshot.gpuSensors);
  return lines;
}

// ---------------------------------------------------------------- pointer

BarMoveResult BarPointerMove(BarPointer& p, int32_t hit, bool tipKind, bool hitIsMenu, bool menuOpen,
                             bool moved) {
  BarMoveResult r;
  p.hoverSlot = hit;
  if (tipKind && hit >= 0) {
    if (hit != p.tipSlot) {
      p.tipSlot = hit;
      r.armTip = true;
    }
  } else if (p.tipSlot != -1) {
    p.tipSlot = -1;
    r.hideTip = true;
  }
  if (moved && menuOpen && p.openSlot != -1 && hit >= 0 && hit != p.openSlot && hitIsMenu) r.openSlot = hit;
  return r;
}

BarDownResult BarPointerDown(BarPointer& p, int32_t hit, bool hitIsMenu, bool menuOpen) {
  BarDownResult r;
  if (hitIsMenu) {
    if (hit == p.openSlot && menuOpen) {
      r.closeMenu = true;
      r.giveFocusBack = true;
    } else {
      r.openMenu = true;
    }
    return r;
  }
  r.closeMenu = true;
  p.pressedSlot = hit;
  r.repaint = true;
  return r;
}

BarUpResult BarPointerUp(BarPointer& p, bool captured, int32_t hit, bool menuOpen) {
  BarUpResult r;
  if (captured && hit == -1 && menuOpen) r.activateAt = true;
  if (p.pressedSlot != -1 && hit == p.pressedSlot) r.click = hit;
  p.pressedSlot = -1;
  return r;
}

void BarPointerLeave(BarPointer& p) {
  p.hoverSlot = -1;
  p.tipSlot = -1;
}
