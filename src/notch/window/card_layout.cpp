#include "notch/window/card_layout.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "base/owners.h"
#include "base/strings.h"
#include "desktop/app_identity.h"
#include "gfx/gfx.h"

namespace {

bool Starts(const std::wstring& s, const wchar_t* prefix) {
  return s.rfind(prefix, 0) == 0;
}
bool Has(const std::wstring& s, const wchar_t* part) { return s.find(part) != std::wstring::npos; }

int LabelIcon(const std::wstring& label) {
  std::wstring l = ToLower(label);
  if (Has(l, L"responder") || Has(l, L"reply")) return 1;
  if (Has(l, L"le\u00edd") || Has(l, L"leid") || Has(l, L"mark as read") || Has(l, L"mark read") ||
      l == L"read")
    return 2;
  if (Has(l, L"archiv")) return 3;
  if (Has(l, L"elimin") || Has(l, L"delete") || Has(l, L"trash") || Has(l, L"borrar") ||
      Has(l, L"papelera"))
    return 4;
  return 0;
}

std::wstring TrimRight(std::wstring s) {
  while (!s.empty() && iswspace(s.back())) s.pop_back();
  return s;
}

}  // namespace

int ActionIcon(const ToastAction& action) {
  const std::wstring& a = action.arguments;
  if (Starts(a, L"reply:")) return 1;
  if (Starts(a, L"read:")) return 2;
  if (Starts(a, L"archive:")) return 3;
  if (Starts(a, L"trash:")) return 4;
  return LabelIcon(action.label);
}

std::wstring ResolveAppLaunchTarget(const std::wstring& appId, const AppTargetLookups& lookups) {
  if (appId.empty() || Starts(appId, L"plugin:")) return {};
  std::wstring target = lookups.appsFolder ? lookups.appsFolder(appId) : std::wstring();
  size_t bang = appId.find(L'!');
  if (target.empty() && bang != std::wstring::npos && lookups.appsFolder)
    target = lookups.appsFolder(appId.substr(0, bang) + L"!App");
  if (target.empty() && appId.size() > 3 && appId[1] == L':' && lookups.fileExists &&
      lookups.fileExists(appId))
    target = appId;
  return target;
}

std::wstring AppLaunchTarget(const std::wstring& appId) {
  static std::map<std::wstring, std::wstring> cache;
  auto it = cache.find(appId);
  if (it != cache.end()) return it->second;
  AppTargetLookups real;
  real.appsFolder = [](const std::wstring& aumid) { return AppsFolderTarget(L"", aumid); };
  real.fileExists = [](const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  };
  std::wstring target = ResolveAppLaunchTarget(appId, real);
  cache.emplace(appId, target);
  return target;
}

double MinutesBetween(const FILETIME& now, const FILETIME& target) {
  auto value = [](const FILETIME& f) {
    return static_cast<int64_t>((static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime);
  };
  return static_cast<double>(value(target) - value(now)) / 600000000.0;
}

double MinutesUntil(const SYSTEMTIME& local) {
  FILETIME target{}, now{};
  SYSTEMTIME current{};
  GetLocalTime(&current);
  if (!SystemTimeToFileTime(&local, &target) || !SystemTimeToFileTime(&current, &now)) return 0;
  return MinutesBetween(now, target);
}

CardText GfxCardTextMeasurer::Lay(const std::wstring& text, float size, uint32_t weight,
                                  float maxWidth, float maxHeight, bool wrap) {
  CardText out;
  out.text = text;
  Gfx& g = Gfx::Get();
  IDWriteTextFormat* format = g.TextFormat(size, weight);
  if (!format || text.empty()) return out;
  IDWriteTextLayout* layout = g.MakeTextLayout(text, format, std::max(1.f, maxWidth),
                                               std::max(1.f, maxHeight));
  if (!layout) return out;
  AdoptCom(out.layout, layout);
  if (wrap) {
    layout->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP);
    DWRITE_TRIMMING none{DWRITE_TRIMMING_GRANULARITY_NONE, 0, 0};
    layout->SetTrimming(&none, nullptr);
  }
  DWRITE_TEXT_METRICS m{};
  if (SUCCEEDED(layout->GetMetrics(&m))) {
    out.width = m.widthIncludingTrailingWhitespace;
    out.height = m.height;
  }
  UINT32 lines = 0;
  layout->GetLineMetrics(nullptr, 0, &lines);
  if (lines) {
    std::vector<DWRITE_LINE_METRICS> lm(lines);
    if (SUCCEEDED(layout->GetLineMetrics(lm.data(), lines, &lines)))
      for (UINT32 i = 0; i < lines; ++i) out.lineLengths.push_back(lm[i].length);
  }
  return out;
}

CardLayout BuildCardLayout(const Toast& toast, const std::wstring& appName, float c, float s,
                           CardTextMeasurer& m) {
  CardLayout L;
  L.cardId = toast.id;
  L.builtWidth = c;
  L.scale = s;
  L.textX = 68 * s;
  float tw = std::max(c - 68 * s - 16 * s, 80 * s);

  L.appNameY = 16 * s;
  L.appNameText = m.Lay(appName, 11.5f * s, 600, tw - 20 * s, 16 * s, false);

  L.titleY = 32 * s;
  float F = 19 * s;
  if (!toast.lines.empty() && !toast.lines[0].empty()) {
    L.hasTitle = true;
    L.titleText = m.Lay(toast.lines[0], 14.5f * s, 600, tw, 22 * s, false);
    F = L.titleText.height;
  }

  L.bodyY = L.titleY + F + 2 * s;
  std::wstring body;
  for (size_t i = 1; i < toast.lines.size(); ++i) {
    if (i > 1) body += L'\n';
    body += toast.lines[i];
  }
  if (!body.empty()) {
    L.hasBody = true;
    L.bodyText = m.Lay(body, 13 * s, 400, tw, 10000, true);
    if (L.bodyText.lineLengths.size() > 4) {
      size_t cut = 0;
      for (size_t i = 0; i < 4; ++i) cut += L.bodyText.lineLengths[i];
      std::wstring shortened = TrimRight(body.substr(0, std::min(cut, body.size()))) + L"\u2026";
      L.bodyText = m.Lay(shortened, 13 * s, 400, tw, 10000, true);
    }
  }
  float contentBottom = L.hasBody ? L.bodyY + L.bodyText.height : L.titleY + F;
  contentBottom = std::max(contentBottom, 56 * s);

  if (toast.actions.empty()) {
    L.cardHeight = std::max(72 * s, contentBottom + 16 * s);
    return L;
  }
  bool allGlyphs = true;
  for (const ToastAction& a : toast.actions) allGlyphs = allGlyphs && ActionIcon(a) != 0;
  L.iconMode = Starts(toast.appId, L"notch:gmail") || (toast.actions.size() >= 2 && allGlyphs);
  float rowTop = contentBottom + 10 * s;
  float rowH = (L.iconMode ? 34 : 28) * s;
  float x = 16 * s;
  for (size_t i = 0; i < toast.actions.size(); ++i) {
    const ToastAction& a = toast.actions[i];
    int glyph = ActionIcon(a);
    bool asGlyph = L.iconMode && glyph != 0;
    float w = asGlyph ? 40 * s
                      : std::min(m.Lay(a.label, 12.5f * s, 600, 10000, 1000, false).width + 28 * s,
                                 c - 32 * s);
    if (x + w > c - 16 * s + 0.5f) break;
    CardButton b;
    b.rect = D2D1::RectF(x, rowTop, x + w, rowTop + rowH);
    b.label = a.label;
    b.glyph = asGlyph ? glyph : 0;
    b.action = static_cast<int>(i);
    L.buttons.push_back(b);
    x += w + 8 * s;
  }
  L.cardHeight = std::max(72 * s, rowTop + rowH + 16 * s);
  return L;
}

CardLayout& CachedCardLayout(std::vector<CardLayout>& cache, const Toast& toast,
                             const std::wstring& appName, float c, float s,
                             CardTextMeasurer& measurer) {
  for (CardLayout& l : cache)
    if (l.cardId == toast.id && l.builtWidth == c && l.scale == s) return l;
  cache.erase(std::remove_if(cache.begin(), cache.end(),
                             [&](const CardLayout& l) { return l.cardId == toast.id; }),
              cache.end());
  cache.push_back(BuildCardLayout(toast, appName, c, s, measurer));
  return cache.back();
}

std::vector<VisibleCard> VisibleCards(int n, float cardPos, float W, float cardWidth, float gap,
                                      float contentAlpha) {
  std::vector<VisibleCard> out;
  if (n <= 0 || contentAlpha < 0.01f) return out;
  float d = std::clamp(cardPos, -0.5f, static_cast<float>(n) - 0.5f);
  int first = std::max(0, static_cast<int>(std::floor(d)));
  int last = std::min(n - 1, static_cast<int>(std::ceil(d)));
  for (int i = first; i <= last; ++i) {
    float v = 1 - std::fabs(static_cast<float>(i) - cardPos);
    if (v <= 0.01f) continue;
    VisibleCard vc;
    vc.index = i;
    vc.x = W / 2 - cardWidth / 2 + (static_cast<float>(i) - cardPos) * (cardWidth + gap);
    vc.opacity = v * contentAlpha;
    vc.main = v > 0.5f;
    out.push_back(vc);
  }
  return out;
}

StackIndicator BuildStackIndicator(int n, float cardPos, float W, float cy, float contentAlpha,
                                   float s) {
  StackIndicator si;
  if (n < 2) return si;
  si.shown = true;
  si.cy = cy;
  if (n > 9) {
    si.counter = true;
    int shown = std::clamp(static_cast<int>(std::lround(cardPos)), 0, n - 1) + 1;
    si.text = std::to_wstring(shown) + L" / " + std::to_wstring(n);
    si.alpha = 0.6f * contentAlpha;
    return si;
  }
  float step = 11 * s;
  float x0 = W / 2 - step * static_cast<float>(n - 1) / 2;
  for (int i = 0; i < n; ++i) {
    float e = 1 - std::min(1.f, std::fabs(static_cast<float>(i) - cardPos));
    StackDot d;
    d.index = i;
    d.cx = x0 + step * static_cast<float>(i);
    d.cy = cy;
    d.radius = (2.4f + 0.9f * e) * s;
    d.alpha = (0.28f + 0.6f * e) * contentAlpha;
    d.hit = D2D1::RectF(d.cx - 6 * s, cy - 8 * s, d.cx + 6 * s, cy + 8 * s);
    si.dots.push_back(d);
  }
  return si;
}

std::vector<GhostCard> GhostCards(int n, const D2D1_RECT_F& shape, float contentAlpha, float s) {
  std::vector<GhostCard> out;
  if (n < 2 || contentAlpha < 0.02f) return out;
  for (int d = (n >= 3 ? 2 : 1); d >= 1; --d) {
    GhostCard g;
    float fd = static_cast<float>(d);
    g.rect = D2D1::RectF(shape.left + 12 * fd * s, shape.top + 24 * s, shape.right - 12 * fd * s,
                         shape.bottom + 5 * fd * s);
    g.fill = d == 1 ? D2D1_COLOR_F{24 / 255.f, 24 / 255.f, 28 / 255.f, contentAlpha}
                    : D2D1_COLOR_F{14 / 255.f, 14 / 255.f, 17 / 255.f, contentAlpha};
    g.outline = D2D1_COLOR_F{1, 1, 1, 0.06f * contentAlpha};
    out.push_back(g);
  }
  return out;
}

std::vector<CardControl> CardControls(float x, float top, float c, float s) {
  float cy = top + 22 * s;
  std::vector<CardControl> out(3);
  out[0] = {40, x + c - 74 * s, cy, {}, L"Bloquear"};
  out[1] = {2, x + c - 48 * s, cy, {}, L"Favorito"};
  out[2] = {1, x + c - 22 * s, cy, {}, L"Cerrar"};
  for (CardControl& k : out) {
    float hw = (k.kind == 1 ? 14 : 13) * s, hh = 14 * s;
    k.hit = D2D1::RectF(k.cx - hw, cy - hh, k.cx + hw, cy + hh);
  }
  return out;
}

D2D1_RECT_F CardTipBox(float w, float h, float ax, float ay, float cardLeft, float cardWidth,
                       float s) {
  float bw = w + 16 * s;
  float x0 = std::min(cardLeft + cardWidth - bw - 6 * s, ax - bw / 2);
  float y0 = ay + 20 * s;
  return D2D1::RectF(x0, y0, x0 + bw, y0 + h + 8 * s);
}

D2D1_POINT_2F IconPoint(float gx, float gy, float cx, float cy, float u) {
  return D2D1::Point2F((gx - 12) * u + cx, (gy - 12) * u + cy);
}
