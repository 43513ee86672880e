// Dock metrics, layout with magnification, bar, label and region rectangles,
// hit testing and icon rectangles.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "dock/dock_layout.h"

namespace {

// Every parameter defaults to the dock most tests use: base 48, magnified 96, margin 6, spacing 4,
// scale 1. One unmagnified slot is therefore 48 + 4 = 52 px wide, the pitch behind most expected
// numbers below.
DockMetrics Metrics(int icon = 48, int magnified = 96, int margin = 6, int spacing = 4, float s = 1,
                    bool magnification = true) {
  DockMetricsInput in;
  in.IconSize = icon;
  in.MagnifiedSize = magnified;
  in.DockMargin = margin;
  in.IconSpacing = spacing;
  in.Magnification = magnification;
  return ComputeDockMetrics(in, s);
}

// Opacity and target opacity both start at 1, so a test fades an item by changing just one of
// them. The default sepAt of -1 matches no index and yields no separator.
std::vector<DockItem> Items(int n, int sepAt = -1) {
  std::vector<DockItem> items(n);
  for (int i = 0; i < n; ++i) {
    items[i].opacity = 1;
    items[i].targetOpacity = 1;
    if (i == sepAt) items[i].kind = DockItemKind::Separator;
  }
  return items;
}

// The layout written literally: the coverage integral summed over every item
// for every item.
void ReferenceLayout(const DockLayoutInput& in, std::vector<DockItem>& items) {
  // Works in double and in two passes: the first finds flat slots (a, w) and the growth g of each,
  // the second shifts every slot by the growth lying between it and the pointer. It has no drag or
  // remove zone handling, so it can only be compared with layouts that use neither.
  const DockMetrics& m = in.m;
  size_t n = items.size();
  std::vector<double> w(n), a(n), g(n), mag(n);
  double S = 0;
  for (size_t i = 0; i < n; ++i) {
    double f = in.useTarget ? items[i].targetOpacity : items[i].opacity;
    bool sep = items[i].kind == DockItemKind::Separator;
    // The fade factor scales spacing and icon together, so a vanishing item closes its gap too. A
    // separator at base 48 takes round(17.28) + 4 = 21 px.
    w[i] = f * (m.spacing + (sep ? std::round(0.36 * m.baseSize) : m.baseSize));
    S += w[i];
  }
  double x0 = std::round((in.W - S) * 0.5);
  double acc = x0;
  for (size_t i = 0; i < n; ++i) {
    a[i] = acc;
    acc += w[i];
    bool sep = items[i].kind == DockItemKind::Separator;
    mag[i] = m.baseSize;
    if (!sep && in.amount > 0 && m.maxSize > m.baseSize) {
      // Distance is taken to the flat slot centre, not the magnified one, so growth never feeds
      // back into itself. With base 48 and maximum 96, d = 0 gives 96, d = 72 gives 72 and d = 144
      // or more gives 48.
      double d = in.pointerX - (a[i] + w[i] / 2);
      double t = std::fabs(d) < 3 * m.baseSize ? (std::cos(std::numbers::pi * d / (3 * m.baseSize)) + 1) / 2 : 0;
      mag[i] = m.baseSize + (m.maxSize - m.baseSize) * t * in.amount;
    }
    double f = in.useTarget ? items[i].targetOpacity : items[i].opacity;
    // The extra factor makes the spacing grow in the same ratio as the icon: an icon going from 48
    // to 96 adds 52, not 48, so its slot goes from 52 to 104.
    g[i] = sep ? 0 : (1 + m.spacing / m.baseSize) * (mag[i] - m.baseSize) * f;
  }
  // G(x) is the total growth lying left of x in flat coordinates; a slot that x cuts through
  // counts in proportion to the part covered.
  auto G = [&](double x) {
    double sum = 0;
    // Fully faded items have zero width and must be skipped, or the division by w[j] would fail.
    for (size_t j = 0; j < n; ++j)
      if (w[j] > 0) sum += g[j] * std::clamp((x - a[j]) / w[j], 0.0, 1.0);
    return sum;
  };
  // A pointer beyond the row acts as if it stood at the nearer end: left of x0, G(c) is 0 and all
  // the growth goes to the right.
  double c = std::clamp<double>(in.pointerX, x0, x0 + S);
  for (size_t i = 0; i < n; ++i) {
    // Subtracting G(c) pins the point under the pointer: slots to its left move left by the growth
    // between, slots to its right move right.
    items[i].slotX = static_cast<float>(a[i] + G(a[i]) - G(c));
    items[i].slotWidth = static_cast<float>(w[i] + g[i]);
    // Target mode describes the settled dock, so icons take their full size and, below, bounces
    // are ignored.
    double k = in.useTarget ? 1 : std::clamp<double>(items[i].opacity, 0, 1);
    items[i].iconSize = static_cast<float>(k * mag[i]);
    items[i].iconX = items[i].slotX + (items[i].slotWidth - items[i].iconSize) / 2;
    items[i].iconY = static_cast<float>(in.H - m.margin + in.slide - m.padBottom - items[i].iconSize -
                                        (in.useTarget ? 0 : items[i].bounceOffset));
  }
}

TEST(DockLayout, MetricsAtTheDocumentedValues) {
  DockMetrics m = Metrics(48, 96, 6, 4);
  EXPECT_EQ(m.baseSize, 48);
  EXPECT_EQ(m.maxSize, 96);
  EXPECT_EQ(m.padTop, 5);
  EXPECT_EQ(m.padBottom, 7);
  // Top padding, base size and bottom padding add up: 5 + 48 + 7 = 60.
  EXPECT_EQ(m.barHeight, 60);
  EXPECT_EQ(m.sidePad, 6);
  EXPECT_EQ(m.margin, 6);
  EXPECT_EQ(m.spacing, 4);
  // This height is what the layout tests pass as H whenever they use these metrics.
  EXPECT_EQ(DockWindowHeight(m, 1), 158);

  EXPECT_EQ(Metrics(48, 96, 6, 4, 1, false).maxSize, 48);  // magnification off
  EXPECT_EQ(Metrics(48, 32).maxSize, 48);                  // never below the base
  // At scale 1.5 every input length is multiplied: 48 to 72, 80 to 120, margin 4 to 6, spacing 8
  // to 12.
  DockMetrics big = Metrics(48, 80, 4, 8, 1.5f);
  EXPECT_EQ(big.baseSize, 72);
  EXPECT_EQ(big.maxSize, 120);
  EXPECT_EQ(big.margin, 6);
  EXPECT_EQ(big.spacing, 12);
  // Halves move away from zero on both sides, unlike rounding to even, which would give 2 and -2.
  EXPECT_EQ(RoundHalfAway(2.5f), 3);
  EXPECT_EQ(RoundHalfAway(-2.5f), -3);
}

TEST(DockLayout, MatchesTheLiteralFormulas) {
  // The fixed seed repeats the same sequence on each run, so a failing round can be reproduced.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(0, 1);
  for (int round = 0; round < 40; ++round) {
    int n = 1 + static_cast<int>(unit(rng) * 20);
    auto items = Items(n, n > 3 ? 2 : -1);
    for (auto& it : items) {
      // Only the current opacity is faded and the target stays 1, so the useTarget rounds differ
      // from the others and reveal a layout that reads the wrong field.
      if (unit(rng) < 0.3f) it.opacity = unit(rng);
      it.bounceOffset = unit(rng) < 0.2f ? 10 * unit(rng) : 0;
    }
    DockLayoutInput in;
    in.m = Metrics(48, 96, 6, 4);
    in.W = 1920;
    in.H = 158;
    in.amount = unit(rng);
    // Runs from 600 to 1300. Short rows are narrower than that (5 items span 830 to 1090), so the
    // pointer also lands outside the row and exercises the clamping.
    in.pointerX = 600 + 700 * unit(rng);
    // Slide and target mode have periods 3 and 5, so the rounds cover each alone, neither, and
    // both together at 0, 15 and 30.
    in.slide = round % 3 == 0 ? 20 : 0;
    in.useTarget = round % 5 == 0;
    auto ours = items, ref = items;
    LayoutDockItems(in, ours);
    ReferenceLayout(in, ref);
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(ours[i].slotX, ref[i].slotX, 0.01) << round << " " << i;
      EXPECT_NEAR(ours[i].slotWidth, ref[i].slotWidth, 0.01);
      EXPECT_NEAR(ours[i].iconSize, ref[i].iconSize, 0.01);
      EXPECT_NEAR(ours[i].iconX, ref[i].iconX, 0.01);
      EXPECT_NEAR(ours[i].iconY, ref[i].iconY, 0.01);
    }
  }
}

TEST(DockLayout, MagnificationAroundThePointer) {
  DockLayoutInput in;
  in.m = Metrics(48, 96, 6, 4);
  in.W = 1920;
  in.H = 158;
  auto items = Items(15);
  in.amount = 0;
  LayoutDockItems(in, items);
  // Unmagnified: centred, contiguous slots of base + spacing.
  EXPECT_FLOAT_EQ(items[0].slotX, std::round((1920 - 15 * 52) * 0.5f));
  for (int i = 1; i < 15; ++i) EXPECT_FLOAT_EQ(items[i].slotX, items[i - 1].slotX + 52);
  // Must be read while the row is still flat, because the next layout overwrites slotX. Slots
  // start at 570, so item 7 starts at 934 and its centre is 960.
  const float centre7 = items[7].slotX + 26;
  const float offInSlot = 13;  // a quarter into item 7's slot

  in.amount = 1;
  in.pointerX = centre7;
  LayoutDockItems(in, items);
  EXPECT_FLOAT_EQ(items[7].iconSize, 96);  // the icon under the pointer reaches the maximum
  EXPECT_FLOAT_EQ(items[0].iconSize, 48);  // more than three base sizes away: unchanged
  EXPECT_FLOAT_EQ(items[14].iconSize, 48);
  // The neighbours' centres are 52 px away, which gives about 82 px on the cosine curve, the same
  // on both sides.
  EXPECT_GT(items[6].iconSize, 48);
  EXPECT_NEAR(items[6].iconSize, items[8].iconSize, 0.01);

  // While magnification rises the pointer keeps its fractional place in its slot.
  in.pointerX = centre7 - 26 + offInSlot;
  for (float amount : {0.f, 0.25f, 0.5f, 0.75f, 1.f}) {
    in.amount = amount;
    LayoutDockItems(in, items);
    // The pinning and the even stretch of a slot cancel out: the distance from slot start to
    // pointer and the slot width both grow by the same factor, so 13 / 52 = 0.25 holds at every
    // amount.
    float frac = (in.pointerX - items[7].slotX) / items[7].slotWidth;
    EXPECT_NEAR(frac, offInSlot / 52, 0.02) << amount;
    EXPECT_GE(in.pointerX, items[7].slotX);
    EXPECT_LT(in.pointerX, items[7].slotX + items[7].slotWidth);
  }
  // Items left of the pointer moved left, those right of it moved right.
  auto plain = Items(15);
  // Copies the pointer and sizes and switches off the magnification alone, so differences from
  // items, last laid out at amount 1, come from growth.
  DockLayoutInput flat = in;
  flat.amount = 0;
  LayoutDockItems(flat, plain);
  EXPECT_LT(items[0].slotX, plain[0].slotX);
  EXPECT_GT(items[14].slotX, plain[14].slotX);
}

TEST(DockLayout, MagnificationOffOrBelowTheBaseGrowsNothing) {
  for (DockMetrics m : {Metrics(48, 96, 6, 4, 1, false), Metrics(48, 30)}) {
    DockLayoutInput in;
    in.m = m;
    in.W = 1000;
    in.H = 158;
    in.amount = 1;
    auto items = Items(5);
    // Five slots start at 370, so 500 is the exact centre of item 2, where growth would be largest
    // if there were some.
    in.pointerX = 500;
    LayoutDockItems(in, items);
    for (auto& it : items) EXPECT_FLOAT_EQ(it.iconSize, 48);
  }
}

TEST(DockLayout, SeparatorsFadesBouncesAndTheRemoveZone) {
  DockLayoutInput in;
  in.m = Metrics(48, 96, 6, 4);
  in.W = 1000;
  in.H = 158;
  auto items = Items(3, 1);
  items[2].opacity = 0.5f;
  items[0].bounceOffset = 12;
  LayoutDockItems(in, items);
  EXPECT_FLOAT_EQ(items[1].slotWidth, 4 + 17);  // rounded(0.36 × 48) = 17
  // Half opacity halves the whole slot, spacing included: 0.5 × 52 = 26.
  EXPECT_FLOAT_EQ(items[2].slotWidth, 26);
  EXPECT_FLOAT_EQ(items[2].iconSize, 24);
  EXPECT_FLOAT_EQ(items[1].iconY, 158 - 6 - 7 - 48);
  EXPECT_FLOAT_EQ(items[0].iconY, 158 - 6 - 7 - 48 - 12);

  // In target mode the half-faded item already counts as a full 52 px slot and the bounce of item
  // 0 no longer lifts it.
  in.useTarget = true;
  LayoutDockItems(in, items);
  EXPECT_FLOAT_EQ(items[2].slotWidth, 52);
  EXPECT_FLOAT_EQ(items[0].iconY, 158 - 6 - 7 - 48);

  in.useTarget = false;
  // An item dragged into the remove zone gives up its slot width although its opacity is still 1.
  in.dragging = true;
  in.inRemoveZone = true;
  in.dragIndex = 0;
  LayoutDockItems(in, items);
  EXPECT_FLOAT_EQ(items[0].slotWidth, 0);
}

TEST(DockLayout, BarLabelAndEmptyDock) {
  DockMetrics m = Metrics(48, 96, 6, 4);
  std::vector<DockItem> none;
  DockRectF bar = ComputeBarRect(m, none, 1920, 158, 0);
  // With no items the bar shrinks to its two side paddings, 6 px on each side of the window's
  // centre.
  EXPECT_FLOAT_EQ(bar.left, 960 - 6);
  EXPECT_FLOAT_EQ(bar.right, 960 + 6);
  EXPECT_FLOAT_EQ(bar.bottom, 152);
  EXPECT_FLOAT_EQ(bar.top, 92);

  auto items = Items(2);
  DockLayoutInput in;
  in.m = m;
  in.W = 1920;
  in.H = 158;
  // Slide moves the bar down, here to 162, beyond the window's own height of 158.
  in.slide = 10;
  LayoutDockItems(in, items);
  bar = ComputeBarRect(m, items, 1920, 158, 10);
  EXPECT_FLOAT_EQ(bar.left, items[0].slotX - 6);
  EXPECT_FLOAT_EQ(bar.right, items[1].slotX + 52 + 6);
  EXPECT_FLOAT_EQ(bar.bottom, 162);

  // The label is the 60 px text plus 20, centred on the icon's middle at 500 + 24 = 524. It is 23
  // px high and ends 10 px above the icon's top at 97.
  DockRectF label = ComputeLabelRect(500, 48, 97, 60, 1, 1920);
  EXPECT_EQ(label, (DockRectF{484, 64, 564, 87}));
  // Off the left edge: moved to 0, width kept.
  DockRectF left = ComputeLabelRect(-20, 48, 97, 60, 1, 1920);
  EXPECT_FLOAT_EQ(left.left, 0);
  EXPECT_FLOAT_EQ(left.right - left.left, 80);
  DockRectF right = ComputeLabelRect(1900, 48, 97, 60, 1, 1920);
  EXPECT_FLOAT_EQ(right.right, 1920);
  EXPECT_FLOAT_EQ(right.right - right.left, 80);
  // Unshifted, the top would be 20 - 10 - 23 = -13. Like the sides, it is moved inside the window
  // with its size kept.
  DockRectF top = ComputeLabelRect(500, 48, 20, 60, 1, 1920);
  EXPECT_FLOAT_EQ(top.top, 0);
  EXPECT_FLOAT_EQ(top.bottom, 23);
  // Long names are capped at 360 px.
  DockRectF wide = ComputeLabelRect(900, 48, 97, 2000, 1, 1920);
  // The cap applies to the text, and the 20 px of padding are added after it.
  EXPECT_FLOAT_EQ(wide.right - wide.left, 380);
}

TEST(DockLayout, RegionFollowsStateAndScale) {
  DockMetrics m = Metrics(48, 96, 6, 4);
  auto items = Items(3);
  DockLayoutInput in;
  in.m = m;
  in.W = 1920;
  in.H = 158;
  LayoutDockItems(in, items);
  DockRegionInput r;
  r.W = 1920;
  r.H = 158;
  r.bar = ComputeBarRect(m, items, 1920, 158, 0);
  RECT shown = ComputeRegionRect(r, items);
  // The left edge is cut down and the right edge rounded up, so a partly covered pixel column
  // still belongs to the region.
  EXPECT_EQ(shown.left, static_cast<LONG>(r.bar.left));
  EXPECT_EQ(shown.top, 92);  // the bar's top; unmagnified icons stay below it
  EXPECT_EQ(shown.right, static_cast<LONG>(std::ceil(r.bar.right)));
  // The region runs to the window's bottom, past the bar's end at 152, so the margin under the bar
  // belongs to it as well.
  EXPECT_EQ(shown.bottom, 158);
  r.hasLabel = true;
  r.labelTop = 40;
  EXPECT_EQ(ComputeRegionRect(r, items).top, 40);

  // A hidden autohide dock takes input only in a strip of max(2, 2 × s) px.
  r.autohide = true;
  r.hidden = 1;
  RECT strip = ComputeRegionRect(r, items);
  EXPECT_EQ(strip.top, 156);
  EXPECT_EQ(strip.bottom, 158);
  r.s = 1.5f;
  EXPECT_EQ(ComputeRegionRect(r, items).top, 155);
  // Autohide and hidden are still set here: dragging wins over both and opens the region up to the
  // window's top and side edges.
  r.dragging = true;
  RECT all = ComputeRegionRect(r, items);
  EXPECT_EQ(all.left, 0);
  EXPECT_EQ(all.top, 0);
  EXPECT_EQ(all.right, 1920);

  DockRegionInput empty;
  empty.W = 100;
  empty.H = 50;
  // A reversed bar must still yield a region one pixel wide.
  empty.bar = {60, 10, 40, 50};  // right before left
  RECT e = ComputeRegionRect(empty, {});
  EXPECT_EQ(e.right, e.left + 1);
}

TEST(DockLayout, HitTestingColumnsAndIconRects) {
  DockMetrics m = Metrics(48, 96, 6, 4);
  auto items = Items(3);
  // Opacity stays 1, so the item keeps its 52 px slot and only the target opacity can reject the
  // hit.
  items[2].targetOpacity = 0;  // vanishing: no hits
  DockLayoutInput in;
  in.m = m;
  in.W = 600;
  in.H = 158;
  LayoutDockItems(in, items);
  float barTop = ComputeBarRect(m, items, 600, 158, 0).top;
  float mid = items[1].slotX + 10;
  // The hit area is the whole slot column from the bar's top to the window's bottom, not the
  // icon's own rectangle.
  EXPECT_EQ(HitTestItems(items, mid, 150, 158, barTop), 1);
  EXPECT_EQ(HitTestItems(items, mid, barTop, 158, barTop), 1);
  EXPECT_EQ(HitTestItems(items, mid, barTop - 1, 158, barTop), -1);
  EXPECT_EQ(HitTestItems(items, items[1].slotX, 150, 158, barTop), 1);
  // Slots are half-open: the left edge hits, while the right edge belongs to the next item, which
  // is vanishing here and so gives -1.
  EXPECT_EQ(HitTestItems(items, items[1].slotX + items[1].slotWidth, 150, 158, barTop), -1);
  EXPECT_EQ(HitTestItems(items, items[2].slotX + 5, 150, 158, barTop), -1);
  EXPECT_EQ(HitTestItems(items, mid, -1, 158, barTop), -1);
  EXPECT_EQ(HitTestItems(items, mid, 159, 158, barTop), -1);

  DockItem icon;
  icon.iconX = 10.7f;
  icon.iconY = 20.2f;
  icon.iconSize = 48;
  RECT sr = IconRectOnScreen(icon, 100, 900);
  // The window offset is added and the fraction dropped: 110.7 becomes 110. Right and bottom come
  // from adding 48 to that, so the size stays exact.
  EXPECT_EQ(sr.left, 110);
  EXPECT_EQ(sr.top, 920);
  EXPECT_EQ(sr.right, 158);
  EXPECT_EQ(sr.bottom, 968);
  RECT wide = ThumbRectInIcon(icon, 1600, 800);
  // The longer side of the picture fills 44 px and the other follows its aspect: 1600 × 800
  // becomes 44 × 22. The tolerance of 1 allows for whole-pixel edges.
  EXPECT_NEAR(wide.right - wide.left, 44, 1);
  EXPECT_NEAR(wide.bottom - wide.top, 22, 1);
  RECT tall = ThumbRectInIcon(icon, 400, 800);
  EXPECT_NEAR(tall.bottom - tall.top, 44, 1);
  // A picture of size 0 × 0 has no aspect ratio, so a square is expected.
  RECT square = ThumbRectInIcon(icon, 0, 0);
  EXPECT_NEAR(square.right - square.left, square.bottom - square.top, 1);
}

TEST(DockLayout, TooManyItemsShrinkTheBaseSizeToFit) {
  DockMetrics m = Metrics(48, 96, 6, 4);
  auto items = Items(30);
  // 30 × 52 + 12 = 1572 fits 1920: unchanged.
  EXPECT_EQ(FitMetricsToWidth(m, items, 1920).baseSize, 48);
  DockMetrics fit = FitMetricsToWidth(m, items, 1000);
  EXPECT_LT(fit.baseSize, 48);
  EXPECT_LE(DockBarWidth(fit, items), 1000);
  // One pixel more would overflow, which proves that the fitted size is the largest possible, not
  // just one that fits.
  EXPECT_GT(DockBarWidth(MetricsForBase(m, fit.baseSize + 1), items), 1000);
  EXPECT_EQ(fit.barHeight, fit.padTop + fit.baseSize + fit.padBottom);
  EXPECT_GE(fit.maxSize, fit.baseSize);
  // Vanishing items do not count.
  for (int i = 10; i < 30; ++i) items[i].targetOpacity = 0;
  // Ten items remain, and 10 × 52 + 12 = 532 fits into 1000.
  EXPECT_EQ(FitMetricsToWidth(m, items, 1000).baseSize, 48);
}

TEST(DockLayout, BackdropAndMinimizeTargets) {
  DockRectF bar{100.4f, 92, 400.6f, 152};
  RECT r = ComputeBackdropRect(bar, 158, 0, 922, 48, 1, false);
  EXPECT_EQ(r.left, 100);
  // The bar's window coordinates are shifted by the offset 922: 92 becomes 1014 and 152 becomes
  // 1074.
  EXPECT_EQ(r.top, 1014);
  EXPECT_EQ(r.right, 401);
  EXPECT_EQ(r.bottom, 1074);
  // Windows 11: radius 17 > 8, inset ceil(9 × 0.2929) = 3.
  RECT r11 = ComputeBackdropRect(bar, 158, 0, 922, 48, 1, true);
  // The 3 px inset moves the left edge in from 100 and the bottom up from 1074.
  EXPECT_EQ(r11.left, 103);
  EXPECT_EQ(r11.bottom, 1071);

  std::vector<DockItem> items = Items(3);
  items[0].windows = {reinterpret_cast<HWND>(5)};
  items[2].kind = DockItemKind::MinimizedWindow;
  items[2].window = reinterpret_cast<HWND>(5);
  // The same handle sits in an app's window list and in a minimized item; the flag decides which
  // is found. The handles are plain numbers to compare, not real windows.
  EXPECT_EQ(FindWindowItem(items, reinterpret_cast<HWND>(5), true), 0);
  EXPECT_EQ(FindWindowItem(items, reinterpret_cast<HWND>(5), false), 2);
  items[2].targetOpacity = 0;
  EXPECT_EQ(FindWindowItem(items, reinterpret_cast<HWND>(5), false), -1);
  EXPECT_EQ(FindWindowItem(items, reinterpret_cast<HWND>(6), true), -1);
}

}  // namespace
