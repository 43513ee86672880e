// The rules of a notch card on plain values: which icon an action button
// gets, which application target names a card's icon, how a card's texts and
// buttons are laid out, which cards of the stack are on screen, the stack
// indicator, the ghost cards and the controls' places. The painter
// (card_paint.h) draws what these give.
#pragma once
#include <windows.h>
#include <d2d1_1.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "notch/queue/toast.h"

// 0 none, 1 reply, 2 mark read, 3 archive, 4 delete: the verb in the
// arguments ("reply:", "read:", "archive:", "trash:") first, then the label.
int ActionIcon(const ToastAction& action);

// What finding an application's target asks of the system.
struct AppTargetLookups {
  // "shell:AppsFolder\" + aumid when that item exists, else empty.
  std::function<std::wstring(const std::wstring& aumid)> appsFolder;
  std::function<bool(const std::wstring& path)> fileExists;
};
// The launch target of a card's application (also the source of its icon):
// none for "plugin:" ids; the AppsFolder item of the id, else of the part
// before '!' plus "!App", else the id itself when it is an existing drive path.
std::wstring ResolveAppLaunchTarget(const std::wstring& appId, const AppTargetLookups& lookups);
// The same with the system's lookups, cached per id for the process.
std::wstring AppLaunchTarget(const std::wstring& appId);
inline std::wstring AppIconPath(const std::wstring& appId) { return AppLaunchTarget(appId); }

// Minutes from now to a local date and time (negative in the past).
double MinutesUntil(const SYSTEMTIME& local);
// The same between two file times: (target - now) / 600 000 000.
double MinutesBetween(const FILETIME& now, const FILETIME& target);

// A laid-out text: the layout (none from a test measurer or on failure),
// its measured size and the UTF-16 length of each of its lines.
struct CardText {
  Microsoft::WRL::ComPtr<IDWriteTextLayout> layout;
  std::wstring text;
  float width = 0;   // trailing blanks included
  float height = 0;
  std::vector<uint32_t> lineLengths;
};

class CardTextMeasurer {
 public:
  virtual ~CardTextMeasurer() = default;
  // Lays the text out in the UI font at that size and weight in a box of
  // maxWidth x maxHeight, wrapping at maxWidth when wrap is set.
  virtual CardText Lay(const std::wstring& text, float size, uint32_t weight, float maxWidth,
                       float maxHeight, bool wrap) = 0;
};

// DirectWrite through the process's graphics context.
class GfxCardTextMeasurer : public CardTextMeasurer {
 public:
  CardText Lay(const std::wstring& text, float size, uint32_t weight, float maxWidth,
               float maxHeight, bool wrap) override;
};

struct CardButton {
  D2D1_RECT_F rect{};  // relative to the card's top-left corner
  std::wstring label;
  int glyph = 0;       // 0 text, else the ActionIcon kind
  int action = 0;      // index into the toast's actions
};

struct CardLayout {
  uint64_t cardId = 0;
  float builtWidth = 0;
  float scale = 0;
  float cardHeight = 0;
  CardText appNameText, titleText, bodyText;  // layouts may be missing
  bool hasTitle = false, hasBody = false;
  float textX = 0;
  float titleY = 0, bodyY = 0, appNameY = 0;
  bool iconMode = false;
  std::vector<CardButton> buttons;
};

// The layout of one card of width c (NotchWidth x s) at scale s.
CardLayout BuildCardLayout(const Toast& toast, const std::wstring& appName, float c, float s,
                           CardTextMeasurer& measurer);
// The cached layout of the card, built again for another width or scale
// (older layouts of that card are dropped).
CardLayout& CachedCardLayout(std::vector<CardLayout>& cache, const Toast& toast,
                             const std::wstring& appName, float c, float s,
                             CardTextMeasurer& measurer);

// A card of the stack on screen.
struct VisibleCard {
  int index = 0;
  float x = 0;        // left edge
  float opacity = 0;  // visibility times contentAlpha
  bool main = false;  // visibility above 0.5: the card that adds hits
};
// cardWidth is NotchWidth x s, gap the 40 x s between cards.
std::vector<VisibleCard> VisibleCards(int count, float cardPos, float windowWidth, float cardWidth,
                                      float gap, float contentAlpha);

struct StackDot {
  float cx = 0, cy = 0, radius = 0, alpha = 0;
  D2D1_RECT_F hit{};
  int index = 0;
};
struct StackIndicator {
  bool shown = false;
  bool counter = false;  // more than nine cards: "%d / %d"
  std::wstring text;
  float cy = 0;
  float alpha = 0;       // of the counter text
  std::vector<StackDot> dots;
};
StackIndicator BuildStackIndicator(int count, float cardPos, float windowWidth, float cy,
                                   float contentAlpha, float s);

struct GhostCard {
  D2D1_RECT_F rect{};
  D2D1_COLOR_F fill{};
  D2D1_COLOR_F outline{};
};
// Behind the drop, deepest first.
std::vector<GhostCard> GhostCards(int count, const D2D1_RECT_F& shape, float contentAlpha, float s);

// The card's block, favourite and close controls (in that order).
struct CardControl {
  int kind = 0;  // hit kinds: 40 block, 2 favourite, 1 close
  float cx = 0, cy = 0;
  D2D1_RECT_F hit{};
  const wchar_t* tip = L"";
};
std::vector<CardControl> CardControls(float x, float top, float c, float s);

// The box of a tip of a text measured w x h under an anchor: centred on it
// unless that comes closer than 6 x s to the card's right edge.
D2D1_RECT_F CardTipBox(float textWidth, float textHeight, float anchorX, float anchorY,
                       float cardLeft, float cardWidth, float s);

// A point of the 24 x 24 icon grid (centre 12, 12) in window pixels.
D2D1_POINT_2F IconPoint(float gx, float gy, float cx, float cy, float u);
