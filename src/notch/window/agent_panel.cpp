/*
 * Runs the one assistant panel that plugins drive with messages, and reports clicks back to the
 * plugin that owns it. Handle parses a message, lets Decide settle whether the sender may have the
 * panel, fills the AgentWindow and calls Relayout, which measures the texts and sets target sizes.
 * Animate moves the current sizes towards those targets, and Paint draws them and rebuilds the hit
 * list the mouse handling reads. The plain layout functions keep no state and take the display
 * scale s. Gradient brushes are shared in g_brushes and remade when the graphics device changes.
 */
#include "notch/window/agent_panel.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <wrl/client.h>

#include "base/log.h"
#include "base/owners.h"
#include "base/strings.h"
#include "base/util.h"
#include "config/config.h"
#include "gfx/gfx.h"
#include "notch/queue/controller.h"
#include "notch/window/geometry.h"
#include "plugins/notch_plugins.h"
#include "ui/input_box.h"

using Microsoft::WRL::ComPtr;

namespace NotchAgent {

namespace {

// Limits on what a plugin may send: ParseMessage cuts longer texts and ignores answers beyond the
// sixth.
constexpr size_t kMaxText = 600;
constexpr size_t kMaxHeard = 300;
constexpr size_t kMaxLabel = 40;
constexpr size_t kMaxOptions = 6;

// The aurora's colours, also the orb's satellites (0, 2 and 4).
constexpr float kPalette[6][3] = {
    {64, 156, 255}, {191, 90, 242}, {255, 69, 150}, {255, 159, 10}, {48, 209, 88}, {90, 200, 250},
};

D2D1_COLOR_F PaletteColour(int i, float alpha) {
  return D2D1::ColorF(kPalette[i][0] / 255.f, kPalette[i][1] / 255.f, kPalette[i][2] / 255.f, alpha);
}

D2D1_COLOR_F White(float alpha) { return D2D1::ColorF(1, 1, 1, alpha); }

bool Contains(const D2D1_RECT_F& r, float x, float y) {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

AskText g_ask;
std::unique_ptr<AgentWindow> g_window;

// Gradient brushes made once per device: a soft blob per palette colour (its
// colour at the centre, transparent at the rim) and hard-edged discs for the
// orb.
// Filling the panel's shape with them keeps everything inside its rounded
// corners without a geometric clip.
struct AgentBrushes {
  // The Gfx generation the brushes were made for; -1 until a complete set exists.
  int generation = -1;
  ComPtr<ID2D1RadialGradientBrush> blob[6];
  ComPtr<ID2D1RadialGradientBrush> disc[6];
  ComPtr<ID2D1RadialGradientBrush> core;
  // The outline for the current frame. Paint remakes it each time because the panel's size changes
  // while it animates.
  ComPtr<ID2D1RoundedRectangleGeometry> panel;
  D2D1_ROUNDED_RECT panelShape{};
};
AgentBrushes g_brushes;

ComPtr<ID2D1RadialGradientBrush> MakeRadial(ID2D1DeviceContext* dc, const D2D1_COLOR_F& colour,
                                            bool hard) {
  // The outer stop keeps the colour and drops just the alpha, so a blob fades out without shifting
  // in hue.
  D2D1_COLOR_F clear = colour;
  clear.a = 0;
  D2D1_GRADIENT_STOP soft[2] = {{0.f, colour}, {1.f, clear}};
  // Solid up to 98.5 % of the radius, then a thin fade that smooths the rim: at radius 20 the fade
  // covers the last 0.3.
  D2D1_GRADIENT_STOP edge[3] = {{0.f, colour}, {0.985f, colour}, {1.f, clear}};
  Gfx::Get().FixGradientStops(soft, 2);
  Gfx::Get().FixGradientStops(edge, 3);
  ComPtr<ID2D1GradientStopCollection> stops;
  if (FAILED(dc->CreateGradientStopCollection(hard ? edge : soft, hard ? 3 : 2, &stops))) return nullptr;
  ComPtr<ID2D1RadialGradientBrush> brush;
  // Made at the origin with radius 1; FillInPanel sets the real centre and radii before each fill,
  // which lets one brush serve many places.
  if (FAILED(dc->CreateRadialGradientBrush(
          D2D1::RadialGradientBrushProperties(D2D1::Point2F(0, 0), D2D1::Point2F(0, 0), 1, 1),
          stops.Get(), &brush)))
    return nullptr;
  return brush;
}

bool EnsureBrushes(ID2D1DeviceContext* dc) {
  Gfx& g = Gfx::Get();
  // The core brush is made last, so its presence together with the right generation means the
  // whole set is there.
  if (g_brushes.generation == g.generation && g_brushes.core) return true;
  g_brushes = AgentBrushes{};
  for (int i = 0; i < 6; ++i) {
    g_brushes.blob[i] = MakeRadial(dc, PaletteColour(i, 1), false);
    g_brushes.disc[i] = MakeRadial(dc, PaletteColour(i, 1), true);
    if (!g_brushes.blob[i] || !g_brushes.disc[i]) return false;
  }
  g_brushes.core = MakeRadial(dc, White(1), true);
  if (!g_brushes.core) return false;
  // Recorded after everything succeeded. A failure part way leaves -1, and the next paint starts
  // over.
  g_brushes.generation = g.generation;
  return true;
}

// Fills the panel's rounded rectangle with the brush centred at c with radii rx, ry.
void FillInPanel(ID2D1DeviceContext* dc, ID2D1RadialGradientBrush* brush, D2D1_POINT_2F c, float rx,
                 float ry, float opacity) {
  if (!brush || !g_brushes.panel) return;
  brush->SetCenter(c);
  // The radii are kept above zero so the gradient stays defined. Beyond them the brush is
  // transparent, so filling the whole panel paints just the blob or disc.
  brush->SetRadiusX(std::max(rx, 0.01f));
  brush->SetRadiusY(std::max(ry, 0.01f));
  brush->SetOpacity(std::clamp(opacity, 0.f, 1.f));
  dc->FillGeometry(g_brushes.panel.Get(), brush);
}

float LayoutHeight(IDWriteTextLayout* layout) {
  DWRITE_TEXT_METRICS m{};
  // A missing layout counts as height 0, which lets Relayout add up heights without checking for
  // failures.
  if (!layout || FAILED(layout->GetMetrics(&m))) return 0;
  return m.height;
}

void DrawLayout(ID2D1DeviceContext* dc, IDWriteTextLayout* layout, float x, float y,
                const D2D1_COLOR_F& colour) {
  ID2D1SolidColorBrush* brush = Gfx::Get().Brush(colour);
  if (!layout || !brush) return;
  dc->DrawTextLayout(D2D1::Point2F(x, y), layout, brush);
}

// A glyph of the icon font centred in r, left out where the font is missing
// (it would show as a box).
void DrawGlyph(ID2D1DeviceContext* dc, wchar_t glyph, float size, const D2D1_RECT_F& r,
               const D2D1_COLOR_F& colour) {
  Gfx& g = Gfx::Get();
  if (!g.FontExists(g.iconFont)) return;
  IDWriteTextFormat* format = g.TextFormat(size, 400, g.iconFont);
  if (!format) return;
  std::wstring text(1, glyph);
  D2D1_SIZE_F m = g.MeasureText(text, format);
  DrawTextColored(dc, text, format, r.left + (r.right - r.left - m.width) / 2,
                  r.top + (r.bottom - r.top - m.height) / 2, colour);
}

RECT MonitorUnderPointer(std::wstring* device) {
  POINT pt{};
  // If the pointer can't be read, the point 0,0 is used, and a point on no display falls to the
  // primary one. When the display's details can't be had either, device is left empty and the
  // primary rectangle is returned.
  if (!g_notchEnv.Cursor(&pt)) pt = POINT{0, 0};
  HMONITOR mon = MonitorFromPoint(pt, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFOEXW mi{};
  mi.cbSize = sizeof(mi);
  if (!mon || !GetMonitorInfoW(mon, &mi)) {
    if (device) device->clear();
    return PrimaryMonitorRect();
  }
  if (device) *device = mi.szDevice;
  return mi.rcMonitor;
}

float SystemScale() {
  WindowDc screen(nullptr);
  // 96 dots per inch is scale 1, so 144 gives 1.5; without a screen context the scale is 1.
  int dpi = screen ? GetDeviceCaps(screen.get(), LOGPIXELSX) : 96;
  return dpi > 0 ? static_cast<float>(dpi) / 96.f : 1.f;
}

}  // namespace

// ---- plain figures ----

AgentState StateFromWord(const std::string& word) {
  if (word == "listening") return kAgentListening;
  if (word == "thinking") return kAgentThinking;
  if (word == "ask") return kAgentAsk;
  if (word == "say") return kAgentSay;
  // An unknown or missing word counts as hidden, so such a message asks for the panel to be
  // closed.
  return kAgentHidden;
}

AgentMessage ParseMessage(const JsonValue& msg) {
  AgentMessage m;
  m.state = StateFromWord(msg.GetString("state"));
  m.text = CutUnits(Utf8ToWide(msg.GetString("text")), kMaxText);
  m.heard = CutUnits(Utf8ToWide(msg.GetString("heard")), kMaxHeard);
  // Only a real JSON true switches a flag on; a number or the text "true" does not.
  auto flag = [&](const char* key) {
    const JsonValue* v = msg.Find(key);
    return v && v->type == kJsonBool && v->boolValue;
  };
  m.input = flag("input");
  m.mic = flag("mic");
  double level = msg.GetNumber("level", 0);
  // Checked before the clamp, because a NaN would pass through std::clamp unchanged.
  if (!std::isfinite(level)) level = 0;
  m.level = static_cast<float>(std::clamp(level, 0.0, 1.0));
  if (const JsonValue* list = msg.Find("options"); list && list->type == kJsonArray) {
    for (const JsonValue& item : list->items) {
      // Counts the answers kept, not the entries read: of eight entries with two unusable ones,
      // the other six all get in.
      if (m.options.size() >= kMaxOptions) break;
      if (item.type != kJsonObject) continue;
      AgentOption o;
      o.id = item.GetString("id");
      o.label = CutUnits(Utf8ToWide(item.GetString("label")), kMaxLabel);
      // An answer needs an id to report and a label to show, so one lacking either is skipped.
      if (o.id.empty() || o.label.empty()) continue;
      m.options.push_back(std::move(o));
    }
  }
  return m;
}

AgentVerdict Decide(bool panelExists, const std::string& owner, AgentState ownerState,
                    const std::string& sender, AgentState requested) {
  // Just the owner can hide the panel; a hide request from another plugin, or with no panel, is
  // dropped.
  if (requested == kAgentHidden)
    return panelExists && owner == sender ? AgentVerdict::kHide : AgentVerdict::kDrop;
  // Another plugin's panel can't be taken over while it is showing something. Once its state is
  // hidden, even if it is still shrinking, the next sender gets it.
  if (panelExists && owner != sender && ownerState != kAgentHidden) return AgentVerdict::kDrop;
  return AgentVerdict::kShow;
}

bool IsCompact(AgentState state, size_t optionCount) {
  // A statement with answers to pick needs the wide layout, as does every question, even one
  // without options.
  return state == kAgentListening || state == kAgentThinking || (state == kAgentSay && optionCount == 0);
}

float PanelWidth(bool compact, float s) { return (compact ? 360.f : 480.f) * s; }

float TextColumnWidth(bool compact, float s) {
  // At scale 1 this is 360 - 36 - 52 = 272 for the compact panel, whose orb sits left of the text,
  // and 480 - 36 = 444 for the wide one.
  return PanelWidth(compact, s) - 36.f * s - (compact ? 52.f * s : 0.f);
}

// Three answers to a row, rounded up: 0 gives 0 rows, 3 gives 1 and 4 gives 2.
int OptionRows(size_t optionCount) { return static_cast<int>((optionCount + 2) / 3); }

float PanelHeight(bool compact, float s, float textHeight, float heardHeight, size_t optionCount,
                  bool inputOrMic) {
  // The heard text brings a gap of 2 with it, and neither counts when there is none. At scale 1 a
  // compact panel with text 20 high is max(62, 54) = 62. A wide one with four answers, text 40
  // high and a text or microphone button is 80 + 50 + 40 + 12 + 40 + 16 = 238.
  float h = heardHeight > 0 ? heardHeight + 2.f * s : 0.f;
  if (compact) return std::max(62.f * s, textHeight + h + 34.f * s);
  return OptionRows(optionCount) * 40.f * s + 50.f * s + textHeight + h + 12.f * s +
         (inputOrMic ? 40.f * s : 0.f) + 16.f * s;
}

float TopOffsetFor(float s, int notchIdle, int dropTop) {
  // With NotchIdle 5 the panel starts 26 above the window, as much as Paint's largest corner
  // radius, so its rounded top corners are out of sight and it looks attached to the screen's
  // edge.
  return notchIdle == 5 ? -26.f * s : static_cast<float>(dropTop) * s;
}

float TargetHeight(float panelHeight, float inset) {
  // The part hidden above the window is added back: with inset -26, a panel that needs 62 is made
  // 88 high and still shows 62.
  return panelHeight + (inset < 0 ? -inset : 0.f);
}

int WindowHeightFor(float s, float inset, float targetHeight) {
  float base = 380.f * s;
  // With inset 30 and height 400 at scale 1 the window becomes 430 high; anything that fits in 380
  // leaves it at 380.
  return static_cast<int>(std::ceil(std::max(base, inset + targetHeight)));
}

RECT PanelRegion(int windowWidth, float curWidth, float inset, float curHeight) {
  // The sides are rounded outwards so no partly covered pixel is cut off. A window 560 wide with a
  // panel of 360 by 88 at inset -26 gives left 100, right 460, top 0 and bottom 62.
  float half = windowWidth / 2.f;
  RECT r;
  r.left = static_cast<LONG>(std::floor(half - curWidth / 2));
  r.right = static_cast<LONG>(std::ceil(half + curWidth / 2));
  r.top = static_cast<LONG>(std::max(0.f, std::floor(inset)));
  r.bottom = static_cast<LONG>(std::ceil(inset + curHeight));
  return r;
}

std::vector<D2D1_RECT_F> LayoutOptions(const std::vector<float>& labelWidths, float s, float centreX,
                                       float top) {
  std::vector<D2D1_RECT_F> out;
  const float gap = 8.f * s;
  for (size_t row = 0; row * 3 < labelWidths.size(); ++row) {
    size_t first = row * 3;
    size_t count = std::min<size_t>(3, labelWidths.size() - first);
    std::vector<float> widths;
    // Each row is centred by itself, so a fourth answer sits alone in the middle of the second
    // row. Labels 30, 50 and 200 wide at scale 1 give boxes of 70, 78 and 160; with two gaps of 8
    // the row is 324 wide.
    float total = gap * static_cast<float>(count - 1);
    for (size_t i = 0; i < count; ++i) {
      float w = std::clamp(labelWidths[first + i] + 28.f * s, 70.f * s, 160.f * s);
      widths.push_back(w);
      total += w;
    }
    float x = centreX - total / 2;
    float y = top + static_cast<float>(row) * 40.f * s;
    for (float w : widths) {
      out.push_back(D2D1::RectF(x, y, x + w, y + 32.f * s));
      x += w + gap;
    }
  }
  return out;
}

std::vector<D2D1_RECT_F> LayoutButtons(bool input, bool mic, float s, float centreX, float top) {
  int n = (input ? 1 : 0) + (mic ? 1 : 0);
  std::vector<D2D1_RECT_F> out;
  if (n == 0) return out;
  const float w = 40.f * s, gap = 8.f * s;
  // Two buttons take 40 + 8 + 40 = 88 at scale 1 and start 44 left of the centre; a single one
  // starts 20 left of it.
  float x = centreX - (n * w + (n - 1) * gap) / 2;
  for (int i = 0; i < n; ++i, x += w + gap) out.push_back(D2D1::RectF(x, top, x + w, top + 32.f * s));
  return out;
}

// ---- the window ----

AgentWindow::~AgentWindow() { DropLayouts(); }

void AgentWindow::DropLayouts() {
  textLayout.Reset();
  heardLayout.Reset();
  optionLayouts.clear();
  optionWidths.clear();
}

// Clearing the struct also puts generation back to -1, so the next paint makes the brushes anew.
void AgentWindow::ReleaseDeviceResources() { g_brushes = AgentBrushes{}; }

int AgentWindow::HitButton(float x, float y) const {
  // The index refers to the list of the last Paint, in drawing order: the close button is 0, then
  // the answers, then the text and microphone buttons.
  for (size_t i = 0; i < hits.size(); ++i)
    if (Contains(hits[i].rect, x, y)) return static_cast<int>(i);
  return -1;
}

float AgentWindow::TopOffset() const {
  // Read afresh on each call, so a changed setting for this display takes effect without a new
  // message.
  Config c = Config::ForDisplay(g_config, monitorDevice);
  return TopOffsetFor(s, c.NotchIdle, c.NotchDropTop);
}

void AgentWindow::Relayout() {
  Gfx& g = Gfx::Get();
  // Works from the message fields and the scale s, so both must be set before this runs. It
  // changes the target sizes, not the current ones; Animate makes the transition.
  bool compact = IsCompact(state, options.size());
  panelWidth = PanelWidth(compact, s);
  float column = TextColumnWidth(compact, s);
  DropLayouts();
  auto align = compact ? DWRITE_TEXT_ALIGNMENT_LEADING : DWRITE_TEXT_ALIGNMENT_CENTER;
  if (IDWriteTextFormat* f = g.TextFormat((compact ? 14.f : 15.f) * s, 600)) {
    textLayout = AdoptCom(g.MakeTextLayout(text, f, column, 150.f * s));
    if (textLayout) {
      textLayout->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP);
      textLayout->SetTextAlignment(align);
    }
  }
  // Capped so a long text can't make the panel grow without limit.
  textHeight = std::min(LayoutHeight(textLayout.Get()), 150.f * s);
  heardHeight = 0;
  if (!heard.empty()) {
    if (IDWriteTextFormat* f = g.TextFormat(12.5f * s, 400)) {
      heardLayout = AdoptCom(g.MakeTextLayout(heard, f, column, 60.f * s));
      if (heardLayout) {
        heardLayout->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP);
        heardLayout->SetTextAlignment(align);
      }
    }
    heardHeight = std::min(48.f * s, LayoutHeight(heardLayout.Get()));
  }
  optionRows = compact ? 0 : OptionRows(options.size());
  float panelHeight = PanelHeight(compact, s, textHeight, heardHeight, options.size(), input || mic);
  targetWidth = panelWidth;
  targetHeight = TargetHeight(panelHeight, TopOffset());
  // The answers' labels, measured and laid out once per message.
  if (IDWriteTextFormat* f = g.TextFormat(13.5f * s, 600)) {
    for (const AgentOption& o : options) {
      float w = g.MeasureText(o.label, f).width;
      // The same width rule as in LayoutOptions. The label's layout is 12 narrower than its box
      // and Paint draws it 6 from the left, which centres it.
      float box = std::clamp(w + 28.f * s, 70.f * s, 160.f * s);
      Microsoft::WRL::ComPtr<IDWriteTextLayout> label =
          AdoptCom(g.MakeTextLayout(o.label, f, box - 12.f * s, 32.f * s));
      if (label) {
        label->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
        label->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
        label->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
      }
      // The plain label width is stored, since LayoutOptions adds the padding itself. A width and
      // a layout are pushed for each answer, even if the layout is null, so the indexes keep
      // matching options.
      optionWidths.push_back(w);
      optionLayouts.push_back(std::move(label));
    }
  }
  // The window grows when the panel needs more than its usual height, so a
  // tall panel is never cut at the bottom.
  if (hwnd) {
    int needed = WindowHeightFor(s, TopOffset(), targetHeight);
    // Works both ways: a window enlarged for a tall message returns to its usual height with the
    // next short one.
    if (needed != height) {
      RECT wr{};
      GetWindowRect(hwnd, &wr);
      SetPos(wr.left, wr.top, width, needed);
    }
  }
  dirty = true;
}

bool AgentWindow::Animate(double, float dt) {
  // The return value tells whether there is still something to animate; a hidden window needs no
  // frames.
  if (!hwnd || !IsWindowVisible(hwnd)) return false;
  time += dt;
  float activity = 0;
  switch (state) {
    case kAgentThinking: activity = 1; break;
    // Listening follows the voice: level 0 gives 0.55, 0.5 gives 0.775 and 1 gives 1, the same as
    // thinking.
    case kAgentListening: activity = 0.55f + 0.45f * level; break;
    case kAgentAsk:
    case kAgentSay: activity = 0.55f; break;
    default: break;
  }
  glow = Approach(glow, activity, dt, 0.18f);
  levelShown = Approach(levelShown, level, dt, 0.08f);
  bool shown = state != kAgentHidden;
  if (shown) {
    curWidth = Approach(curWidth, targetWidth, dt, 0.09f);
    curHeight = Approach(curHeight, targetHeight, dt, 0.12f);
  } else {
    // A hidden state shrinks the panel to a small strip, whatever the target sizes say.
    curWidth = Approach(curWidth, 120.f * s, dt, 0.07f);
    curHeight = Approach(curHeight, 6.f * s, dt, 0.08f);
  }
  // The content fades in once the panel has passed 80 % of its height, for example 80 of 100, and
  // fades out as soon as the state is hidden.
  bool contentWanted = shown && curHeight > 0.8f * targetHeight;
  contentAlpha = Approach(contentAlpha, contentWanted ? 1.f : 0.f, dt, 0.1f);

  // The limits lie a little above the 6 and 120 the panel shrinks to, so the end is reached
  // without waiting for the exact values.
  if (!shown && curHeight < 8.f * s && curWidth < 130.f * s) {
    ShowWindow(hwnd, SW_HIDE);
    SetWindowRgn(hwnd, nullptr, FALSE);
    // Forgotten along with the window's region, so the next showing sets a new one even if the
    // rectangle is the same.
    region = RECT{};
    return false;
  }
  RECT r = PanelRegion(width, curWidth, TopOffset(), curHeight);
  // The region is replaced just when its whole-pixel rectangle changed. If setting it fails, the
  // old value stays in region and the next frame tries again.
  if (r.right > r.left && r.bottom > r.top && !EqualRect(&r, &region)) {
    if (UniqueRegion rgn(CreateRectRgn(r.left, r.top, r.right, r.bottom)); rgn) {
      // The window owns the region once SetWindowRgn took it.
      if (SetWindowRgn(hwnd, rgn.get(), FALSE)) {
        rgn.release();
        region = r;
      }
    }
  }
  dirty = true;
  return true;
}

void AgentWindow::Paint(ID2D1DeviceContext* dc) {
  Gfx& g = Gfx::Get();
  const float W = static_cast<float>(width);
  const float inset = TopOffset();
  D2D1_RECT_F panel = D2D1::RectF(W / 2 - curWidth / 2, inset, W / 2 + curWidth / 2, inset + curHeight);
  const float pw = panel.right - panel.left, ph = panel.bottom - panel.top;
  if (pw <= 0 || ph <= 0) return;
  // Half the height while the panel is a thin strip, which makes it a pill, and at most 26 scaled
  // once it has grown.
  const float radius = std::min(curHeight / 2, 26.f * s);
  FillRoundRect(dc, panel, radius, D2D1::ColorF(0, 0, 0, 1));
  // Rebuilt from nothing each frame. The return further down for faded content leaves it empty, so
  // invisible buttons can't be clicked.
  hits.clear();

  g_brushes.panel.Reset();
  g_brushes.panelShape = D2D1::RoundedRect(panel, radius, radius);
  if (g.d2dFactory)
    g.d2dFactory->CreateRoundedRectangleGeometry(g_brushes.panelShape, &g_brushes.panel);
  // The aurora and the orb need both the cached brushes and this frame's outline; without them the
  // panel still gets its black fill, border and content.
  const bool brushes = EnsureBrushes(dc) && g_brushes.panel;

  const float t = time, gl = glow;
  if (brushes) {
    // The aurora: six soft blobs drifting along the panel's bottom.
    const float w = (1.8f * gl + 0.5f) * t;
    for (int i = 0; i < 6; ++i) {
      // A different phase for each blob keeps them from moving and pulsing in step.
      const float A = 1.37f * static_cast<float>(i);
      // The pulse runs from 0.4 to 1 and is scaled by the glow: 0.38 to 0.95 at full glow, 0.12 to
      // 0.3 at none.
      float opacity = (0.3f * std::sin(1.7f * t + A) + 0.7f) * (0.65f * gl + 0.3f);
      if (opacity <= 0.005f) continue;
      float cx = panel.left +
                 (std::sin((0.11f * i + 0.8f) * w + A) * (0.3f * gl + 0.18f + 0.2f * levelShown) + 0.5f +
                  0.28f * std::sin(0.35f * t + 2 * A)) *
                     pw;
      // The centre swings between 8 % and 18 % of the height above the bottom edge.
      float cy = panel.bottom - ((0.5f * std::sin(1.3f * w + A) + 0.5f) * 0.1f + 0.08f) * ph;
      float rx = (0.3f + 0.12f * gl) * pw;
      float ry = std::max((0.3f * gl + 0.85f) * ph, 40.f * s);
      FillInPanel(dc, g_brushes.blob[i].Get(), D2D1::Point2F(cx, cy), rx, ry, opacity);
    }
  }

  // The orb: three satellites round a white core.
  const float k = inset < 0 ? -inset : 0.f;
  const bool compact = IsCompact(shownState, options.size());
  const float ox = panel.left + 34.f * s;
  // k is the part of the panel above the window; leaving it out centres the orb in what can be
  // seen.
  const float oy = panel.top + k + (compact ? (curHeight - k) / 2 : 34.f * s);
  // The core's radius breathes by a tenth and swells with the voice: at scale 1 from 9.9 to 12.1
  // in silence, and from 13.75 to 15.95 at full level.
  const float G = (0.1f * std::sin((5 * gl + 3) * t) + 1 + 0.35f * levelShown) * 11.f * s;
  if (brushes) {
    static const int kSatellite[3] = {0, 2, 4};
    for (int j = 0; j < 3; ++j) {
      // 2.09 radians is about a third of a turn, which spaces the three satellites evenly.
      float angle = (1.5f * gl + 1.2f) * t + 2.09f * j;
      D2D1_POINT_2F c = D2D1::Point2F(ox + std::cos(angle) * 0.45f * G, oy + std::sin(angle) * 0.45f * G);
      FillInPanel(dc, g_brushes.disc[kSatellite[j]].Get(), c, 1.7f * G, 1.7f * G, 0.2f * gl + 0.8f);
    }
    FillInPanel(dc, g_brushes.core.Get(), D2D1::Point2F(ox, oy), G, G, 0.8f);
  }

  // The outline.
  StrokeRoundRect(dc, D2D1::RectF(panel.left + 0.5f, panel.top + 0.5f, panel.right - 0.5f, panel.bottom - 0.5f),
                  radius, White(0.06f + 0.1f * gl), 1.f);

  if (contentAlpha <= 0.02f) return;
  const float a = contentAlpha;
  const float top = panel.top + k;

  Hit close;
  close.rect = D2D1::RectF(panel.right - 34.f * s, top + 8.f * s, panel.right - 10.f * s, top + 32.f * s);
  close.kind = 3;
  close.id = "close";
  hits.push_back(close);
  // The close button has just been pushed first, so its index is 0.
  bool closeHover = hoverHit == 0;
  if (closeHover) FillRoundRect(dc, close.rect, 12.f * s, White(0.16f * a));
  DrawGlyph(dc, 0xE711, 12.f * s, close.rect, White((closeHover ? 0.95f : 0.55f) * a));

  const float hBlock = heardHeight > 0 ? heardHeight + 2.f * s : 0.f;
  if (compact) {
    float block = textHeight + hBlock;
    // A text block taller than the visible panel, as while it is growing, starts at the top
    // instead of above it.
    float y = std::max(top, top + ((panel.bottom - top) - block) / 2);
    float x = panel.left + 66.f * s;
    DrawLayout(dc, textLayout.Get(), x, y, White(a));
    if (heardLayout && heardHeight > 0) DrawLayout(dc, heardLayout.Get(), x, y + textHeight + 2.f * s, White(0.6f * a));
    return;
  }

  const float centre = (panel.left + panel.right) / 2;
  // Measured from the final width, not the current one, so the text keeps its place while the
  // panel widens around it.
  float x = centre - panelWidth / 2 + 18.f * s;
  float y = top + 50.f * s;
  DrawLayout(dc, textLayout.Get(), x, y, White(a));
  if (heardLayout && heardHeight > 0) DrawLayout(dc, heardLayout.Get(), x, y + textHeight + 2.f * s, White(0.6f * a));
  const float optionsTop = y + textHeight + hBlock + 12.f * s;

  std::vector<D2D1_RECT_F> boxes = LayoutOptions(optionWidths, s, centre, optionsTop);
  auto drawButton = [&](const D2D1_RECT_F& r) {
    // Works on the entry pushed last, so the Hit must be in the list before its button is drawn.
    bool hovered = hoverHit == static_cast<int>(hits.size()) - 1;
    FillRoundRect(dc, r, 16.f * s, White((hovered ? 0.28f : 0.14f) * a));
    StrokeRoundRect(dc, r, 16.f * s, White(0.12f * a), 1.f);
  };
  for (size_t i = 0; i < boxes.size() && i < options.size(); ++i) {
    Hit h;
    h.rect = boxes[i];
    h.kind = 0;
    h.id = options[i].id;
    h.label = options[i].label;
    hits.push_back(h);
    drawButton(h.rect);
    if (i < optionLayouts.size()) DrawLayout(dc, optionLayouts[i].Get(), h.rect.left + 6.f * s, h.rect.top, White(a));
  }
  const float buttonsTop = optionsTop + static_cast<float>(optionRows) * 40.f * s;
  std::vector<D2D1_RECT_F> buttons = LayoutButtons(input, mic, s, centre, buttonsTop);
  size_t b = 0;
  auto addButton = [&](int kind, const char* id, const wchar_t* label, wchar_t glyph) {
    Hit h;
    // LayoutButtons made one rectangle per flag that is set, and the calls below test the same
    // flags, so b stays in range.
    h.rect = buttons[b++];
    h.kind = kind;
    h.id = id;
    h.label = label;
    hits.push_back(h);
    drawButton(h.rect);
    DrawGlyph(dc, glyph, 15.f * s, h.rect, White(a));
  };
  if (input) addButton(1, "text", L"Escribir", 0xE70F);
  if (mic) addButton(2, "mic", L"Hablar", 0xE720);
}

void AgentWindow::Activate(const Hit& hit) {
  if (plugin.empty()) return;
  if (hit.kind == 1) {
    // Copied because the answer may come after another plugin has taken the panel; it still goes
    // to the one that asked.
    std::string owner = plugin;
    auto reply = [owner](const std::wstring& typed) {
      NotchPlugins::SendClick(owner, "notch.agent", "text", WideToUtf8(typed));
    };
    if (g_ask)
      g_ask(L"Tu respuesta", text, L"Enviar", reply);
    else
      InputBox::Show(L"Tu respuesta", text, false, L"Enviar", reply);
    return;
  }
  // Closing is reported like any other click: the panel stays until its plugin sends a hidden
  // state.
  NotchPlugins::SendClick(plugin, "notch.agent", hit.id, "");
}

LRESULT AgentWindow::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT) {
        POINT pt{};
        GetCursorPos(&pt);
        ScreenToClient(hwnd, &pt);
        bool over = HitButton(static_cast<float>(pt.x), static_cast<float>(pt.y)) >= 0;
        SetCursor(LoadCursorW(nullptr, over ? IDC_HAND : IDC_ARROW));
        // A nonzero result stops the default handling from setting the cursor again.
        return 1;
      }
      break;
    case WM_MOUSEACTIVATE:
      // A click is still delivered, but the window the user is working in keeps the focus.
      return MA_NOACTIVATE;
    case WM_MOUSEMOVE: {
      if (!leaveTracked) {
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hwnd, 0};
        // Windows reports leaving once per request, so it is asked for again on the first move
        // after each WM_MOUSELEAVE.
        leaveTracked = TrackMouseEvent(&tme) != FALSE;
      }
      int hit = HitButton(static_cast<float>(static_cast<short>(LOWORD(lParam))),
                          static_cast<float>(static_cast<short>(HIWORD(lParam))));
      if (hit != hoverHit) {
        hoverHit = hit;
        dirty = true;
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      int hit = HitButton(static_cast<float>(static_cast<short>(LOWORD(lParam))),
                          static_cast<float>(static_cast<short>(HIWORD(lParam))));
      if (hit >= 0 && !plugin.empty()) {
        // A copy, so it stays valid even if a repaint rebuilds hits while Activate runs.
        Hit picked = hits[static_cast<size_t>(hit)];
        Activate(picked);
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      leaveTracked = false;
      if (hoverHit != -1) {
        hoverHit = -1;
        dirty = true;
      }
      return 0;
    default:
      break;
  }
  return DefaultProc(msg, wParam, lParam);
}

// ---- the process's panel ----

void Handle(const std::string& plugin, const std::string& name, const JsonValue& msg) {
  (void)name;
  AgentMessage m = ParseMessage(msg);
  AgentWindow* w = g_window.get();
  AgentVerdict verdict = Decide(w != nullptr, w ? w->plugin : std::string(), w ? w->state : kAgentHidden,
                                plugin, m.state);
  if (verdict == AgentVerdict::kDrop) return;
  if (verdict == AgentVerdict::kHide) {
    // The window isn't hidden at once: Animate sees the state, shrinks the panel and then hides
    // it. w can't be null here, since Decide answers kHide for an existing panel alone.
    w->state = kAgentHidden;
    w->shownState = kAgentHidden;
    w->targetHeight = 0;
    w->dirty = true;
    return;
  }

  bool ready = g_notch.graphicsHook ? g_notch.graphicsHook() : Gfx::Get().Init();
  if (!ready) return;
  Gfx::Get().ProbeGradients();

  std::wstring device;
  RECT mon = MonitorUnderPointer(&device);
  const int monW = mon.right - mon.left;
  if (w) {
    // A visible panel stays on its display; a hidden one moves to the display the pointer is on
    // now.
    if (!IsWindowVisible(w->hwnd)) {
      w->monitorRect = mon;
      w->monitorDevice = device;
      SetWindowPos(w->hwnd, nullptr, mon.left + monW / 2 - w->width / 2, mon.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      // The display's scale decides the window's size.
      w->UpdateScale();
      int ww = static_cast<int>(std::lround(560.f * w->s));
      int wh = static_cast<int>(std::lround(380.f * w->s));
      if (ww != w->width || wh != w->height)
        w->SetPos(mon.left + monW / 2 - ww / 2, mon.top, ww, wh);
    }
  } else {
    auto made = std::make_unique<AgentWindow>();
    made->monitorRect = mon;
    made->monitorDevice = device;
    // No window exists yet to ask, so the system's scale gives the first size.
    float s0 = SystemScale();
    int ww = static_cast<int>(std::lround(560.f * s0));
    int wh = static_cast<int>(std::lround(380.f * s0));
    if (!made->Create(L"Notch.Agent", L"Notch assistant", WS_POPUP,
                      WS_EX_NOACTIVATE | WS_EX_NOREDIRECTIONBITMAP | WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                      mon.left + monW / 2 - ww / 2, mon.top, ww, wh)) {
      // g_window stays empty, so the next message tries to create the window again.
      made->Destroy();
      return;
    }
    // Its own scale may differ from the system's (another display).
    int ww2 = static_cast<int>(std::lround(560.f * made->s));
    int wh2 = static_cast<int>(std::lround(380.f * made->s));
    if (ww2 != made->width || wh2 != made->height)
      made->SetPos(mon.left + monW / 2 - ww2 / 2, mon.top, ww2, wh2);
    g_window = std::move(made);
    w = g_window.get();
  }

  w->plugin = plugin;
  w->state = m.state;
  w->text = std::move(m.text);
  w->heard = std::move(m.heard);
  w->input = m.input;
  w->mic = m.mic;
  w->level = m.level;
  w->options = std::move(m.options);
  // Needs the fields set above, and comes before the window is shown so that the starting width
  // below can use targetWidth.
  w->Relayout();
  w->shownState = w->state;
  SetWindowPos(w->hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (!IsWindowVisible(w->hwnd)) {
    ShowWindow(w->hwnd, SW_SHOWNOACTIVATE);
    // A panel that was hidden starts as a small strip and grows from there; one already visible
    // changes from its current size.
    w->curHeight = 6.f * w->s;
    w->curWidth = std::min(120.f * w->s, w->targetWidth);
    w->contentAlpha = 0;
  }
  w->dirty = true;
}

bool IsShown() {
  AgentWindow* w = g_window.get();
  if (!w) return false;
  // Still true while a hidden panel is shrinking, because its window is visible until Animate has
  // finished.
  return (w->hwnd && IsWindowVisible(w->hwnd)) || w->state != kAgentHidden;
}

AgentWindow* Window() { return g_window.get(); }

void Destroy() {
  if (g_window) g_window->Destroy();
  g_window.reset();
  g_brushes = AgentBrushes{};
}

void ReleaseDeviceObjects() {
  // The window and its message stay; just what hangs on the graphics device is let go, and the
  // brushes return with the next paint.
  if (g_window) g_window->ReleaseSurface();
  g_brushes = AgentBrushes{};
}

void SetAskText(AskText ask) { g_ask = std::move(ask); }

}  // namespace NotchAgent
