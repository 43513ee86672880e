// A card's rules on plain values: button icons, the app's target, the text
// and button layout (with a measurer that counts characters), the stack.
#include <gtest/gtest.h>

#include <map>

#include "notch/window/card_layout.h"

namespace {

// Every character is `charWidth` x size / 13 wide; lines wrap at the box
// width and at line breaks (a line's length counts its break, as
// DirectWrite's does); each line is 1.3 x size high.
class CountingMeasurer : public CardTextMeasurer {
 public:
  float charWidth = 7;
  std::map<std::wstring, float> widths;  // fixed widths of some texts
  std::vector<std::wstring> laid;

  CardText Lay(const std::wstring& text, float size, uint32_t, float maxWidth, float,
               bool wrap) override {
    laid.push_back(text);
    CardText t;
    t.text = text;
    float cw = charWidth * size / 13;
    auto fixed = widths.find(text);
    if (fixed != widths.end()) {
      t.width = fixed->second;
      t.height = 1.3f * size;
      t.lineLengths = {static_cast<uint32_t>(text.size())};
      return t;
    }
    size_t perLine = wrap ? std::max<size_t>(1, static_cast<size_t>(maxWidth / cw)) : text.size() + 1;
    size_t i = 0;
    float widest = 0;
    while (i < text.size()) {
      size_t brk = text.find(L'\n', i);
      size_t end = brk == std::wstring::npos ? text.size() : brk;
      size_t len = std::min(end - i, perLine);
      bool atBreak = i + len == end && brk != std::wstring::npos;
      widest = std::max(widest, static_cast<float>(len) * cw);
      t.lineLengths.push_back(static_cast<uint32_t>(len + (atBreak ? 1 : 0)));
      i += len + (atBreak ? 1 : 0);
    }
    t.width = widest;
    t.height = 1.3f * size * static_cast<float>(std::max<size_t>(1, t.lineLengths.size()));
    return t;
  }
};

Toast CardWith(std::vector<std::wstring> lines, std::vector<ToastAction> actions = {},
               const std::wstring& appId = L"contoso.app") {
  Toast t;
  t.id = 7;
  t.appId = appId;
  t.lines = std::move(lines);
  t.actions = std::move(actions);
  return t;
}

TEST(CardLayoutTest, ALongBodyShowsFourLinesEndingInAnEllipsis) {
  CountingMeasurer m;
  Toast t = CardWith({L"Title", L"one", L"two", L"three", L"four", L"five  ", L"six"});
  CardLayout L = BuildCardLayout(t, L"Contoso", 400, 1, m);
  ASSERT_TRUE(L.hasBody);
  EXPECT_EQ(L.bodyText.text, L"one\ntwo\nthree\nfour\u2026");
  EXPECT_EQ(L.bodyText.lineLengths.size(), 4u);
  // Wrapped lines count too: one long line of 100 characters at 13 pt in a
  // 316-px column (45 characters a line) is three lines and is kept whole.
  Toast wrapped = CardWith({L"T", std::wstring(100, L'x')});
  CardLayout W = BuildCardLayout(wrapped, L"Contoso", 400, 1, m);
  EXPECT_EQ(W.bodyText.text, std::wstring(100, L'x'));
  Toast wrappedLong = CardWith({L"T", std::wstring(200, L'x') + L"   "});
  CardLayout WL = BuildCardLayout(wrappedLong, L"Contoso", 400, 1, m);
  EXPECT_EQ(WL.bodyText.text, std::wstring(180, L'x') + L"\u2026");
}

TEST(CardLayoutTest, TextColumnAndHeights) {
  CountingMeasurer m;
  CardLayout L = BuildCardLayout(CardWith({L"Only a title"}), L"Contoso", 400, 1, m);
  EXPECT_FLOAT_EQ(L.textX, 68);
  EXPECT_FLOAT_EQ(L.appNameY, 16);
  EXPECT_FLOAT_EQ(L.titleY, 32);
  EXPECT_FLOAT_EQ(L.bodyY, 32 + 1.3f * 14.5f + 2);
  EXPECT_FALSE(L.hasBody);
  EXPECT_FLOAT_EQ(L.cardHeight, 72);  // content bottom 56 + 16
  CardLayout none = BuildCardLayout(CardWith({}), L"", 400, 1, m);
  EXPECT_FALSE(none.hasTitle);
  EXPECT_FLOAT_EQ(none.bodyY, 32 + 19 + 2);
  EXPECT_FLOAT_EQ(none.cardHeight, 72);
  // At scale 2 every length doubles.
  CardLayout big = BuildCardLayout(CardWith({L"Only a title"}), L"Contoso", 800, 2, m);
  EXPECT_FLOAT_EQ(big.textX, 136);
  EXPECT_FLOAT_EQ(big.cardHeight, 144);
  // A long body pushes the bottom down.
  CardLayout tall =
      BuildCardLayout(CardWith({L"T", L"a", L"b", L"c"}), L"Contoso", 400, 1, m);
  EXPECT_FLOAT_EQ(tall.cardHeight, tall.bodyY + 3 * 1.3f * 13 + 16);
}

TEST(CardLayoutTest, GmailCardsGetGlyphButtonsOthersText) {
  CountingMeasurer m;
  Toast mail = CardWith({L"Asunto"},
                        {{L"Responder", L"reply:a@b|1", L"gmail"},
                         {L"Marcar como le\u00eddo", L"read:a@b|1", L"gmail"},
                         {L"Archivar", L"archive:a@b|1", L"gmail"},
                         {L"Eliminar", L"trash:a@b|1", L"gmail"}},
                        L"notch:gmail:a@b.c");
  CardLayout L = BuildCardLayout(mail, L"Gmail", 400, 1, m);
  ASSERT_TRUE(L.iconMode);
  ASSERT_EQ(L.buttons.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    const CardButton& b = L.buttons[static_cast<size_t>(i)];
    EXPECT_FLOAT_EQ(b.rect.left, 16 + 48.f * i);
    EXPECT_FLOAT_EQ(b.rect.right - b.rect.left, 40);
    EXPECT_FLOAT_EQ(b.rect.bottom - b.rect.top, 34);
    EXPECT_EQ(b.glyph, i + 1);
    EXPECT_EQ(b.action, i);
  }
  EXPECT_FLOAT_EQ(L.buttons[0].rect.top, 56 + 10);
  EXPECT_FLOAT_EQ(L.cardHeight, 56 + 10 + 34 + 16);

  m.widths[L"Responder"] = 61;
  CardLayout one = BuildCardLayout(CardWith({L"Hola"}, {{L"Responder", L"", L"foreground"}}),
                                   L"Contoso", 400, 1, m);
  ASSERT_FALSE(one.iconMode);  // one action is never icon mode outside Gmail
  ASSERT_EQ(one.buttons.size(), 1u);
  EXPECT_EQ(one.buttons[0].glyph, 0);
  EXPECT_FLOAT_EQ(one.buttons[0].rect.right - one.buttons[0].rect.left, 61 + 28);
  EXPECT_FLOAT_EQ(one.buttons[0].rect.bottom - one.buttons[0].rect.top, 28);

  // Two actions that both have glyphs: icon mode for any app; one without
  // a glyph keeps text buttons.
  CardLayout two = BuildCardLayout(
      CardWith({L"x"}, {{L"Reply", L"", L""}, {L"Delete", L"", L""}}), L"C", 400, 1, m);
  EXPECT_TRUE(two.iconMode);
  CardLayout mixed = BuildCardLayout(
      CardWith({L"x"}, {{L"Reply", L"", L""}, {L"Abrir", L"", L""}}), L"C", 400, 1, m);
  EXPECT_FALSE(mixed.iconMode);
  EXPECT_EQ(mixed.buttons[0].glyph, 0);
}

TEST(CardLayoutTest, AButtonEndingPastTheMarginEndsTheRow) {
  struct Case {
    float second;  // label width of the second action
    size_t buttons;
  } cases[] = {{204.5f, 2}, {204.4f, 2}, {204.6f, 1}, {260, 1}};
  for (const Case& c : cases) {
    CountingMeasurer m;
    m.widths[L"first"] = 100;  // button 16..144
    m.widths[L"second"] = c.second;  // button from 152: ends at 180 + width
    m.widths[L"x"] = 1;
    CardLayout L = BuildCardLayout(
        CardWith({L"t"}, {{L"first", L"", L""}, {L"second", L"", L""}, {L"x", L"", L""}}), L"C",
        400, 1, m);
    EXPECT_EQ(L.buttons.size(), c.buttons) << c.second;
  }
  // A label wider than the card is held to c - 32 and still fits.
  CountingMeasurer m;
  m.widths[L"huge"] = 1000;
  CardLayout L = BuildCardLayout(CardWith({L"t"}, {{L"huge", L"", L""}}), L"C", 400, 1, m);
  ASSERT_EQ(L.buttons.size(), 1u);
  EXPECT_FLOAT_EQ(L.buttons[0].rect.right, 16 + 368);
}

TEST(CardLayoutTest, CacheRebuildsForAnotherWidthOrScale) {
  CountingMeasurer m;
  std::vector<CardLayout> cache;
  Toast t = CardWith({L"t", L"b"});
  CachedCardLayout(cache, t, L"C", 400, 1, m);
  size_t laid = m.laid.size();
  CachedCardLayout(cache, t, L"C", 400, 1, m);
  EXPECT_EQ(m.laid.size(), laid);  // cached
  CardLayout& wide = CachedCardLayout(cache, t, L"C", 500, 1, m);
  EXPECT_GT(m.laid.size(), laid);
  EXPECT_FLOAT_EQ(wide.builtWidth, 500);
  ASSERT_EQ(cache.size(), 1u);  // the older layout of the card went
  Toast other = t;
  other.id = 8;
  CachedCardLayout(cache, other, L"C", 500, 1, m);
  EXPECT_EQ(cache.size(), 2u);
}

TEST(ActionIconTest, ArgumentsFirstThenLabels) {
  struct Case {
    const wchar_t* label;
    const wchar_t* args;
    int icon;
  } cases[] = {
      {L"Responder", L"", 1},
      {L"Marcar como le\u00eddo", L"", 2},
      {L"Marcar como le\u00edda", L"", 2},
      {L"Archivar", L"", 3},
      {L"Eliminar", L"", 4},
      {L"Reply", L"", 1},
      {L"Mark as read", L"", 2},
      {L"read", L"", 2},
      {L"Abrir", L"", 0},
      {L"READ", L"", 2},
      {L"already", L"", 0},  // "read" only as the whole label
      {L"Enviar a la papelera", L"", 4},
      {L"Abrir", L"trash:a@b|1", 4},
      {L"Responder", L"trash:a@b|1", 4},
      {L"x", L"reply:1", 1},
      {L"x", L"read:1", 2},
      {L"x", L"archive:1", 3},
      {L"x", L"edit:reply:1", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ActionIcon(ToastAction{c.label, c.args, L""}), c.icon) << c.label << " " << c.args;
}

TEST(AppLaunchTargetTest, AppsFolderRetryAndDrivePaths) {
  std::vector<std::wstring> asked;
  AppTargetLookups look;
  look.appsFolder = [&](const std::wstring& aumid) -> std::wstring {
    asked.push_back(aumid);
    if (aumid == L"Contoso.Mail_8wekyb!App" || aumid == L"Fabrikam.Chat!Main")
      return L"shell:AppsFolder\\" + aumid;
    return {};
  };
  look.fileExists = [](const std::wstring& p) { return p == L"C:\\Apps\\tool.exe"; };

  EXPECT_EQ(ResolveAppLaunchTarget(L"plugin:weather", look), L"");
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(ResolveAppLaunchTarget(L"Fabrikam.Chat!Main", look), L"shell:AppsFolder\\Fabrikam.Chat!Main");
  asked.clear();
  EXPECT_EQ(ResolveAppLaunchTarget(L"Contoso.Mail_8wekyb!microsoft.mail", look),
            L"shell:AppsFolder\\Contoso.Mail_8wekyb!App");
  EXPECT_EQ(asked, (std::vector<std::wstring>{L"Contoso.Mail_8wekyb!microsoft.mail",
                                              L"Contoso.Mail_8wekyb!App"}));
  EXPECT_EQ(ResolveAppLaunchTarget(L"C:\\Apps\\tool.exe", look), L"C:\\Apps\\tool.exe");
  EXPECT_EQ(ResolveAppLaunchTarget(L"C:\\Apps\\gone.exe", look), L"");
  EXPECT_EQ(ResolveAppLaunchTarget(L"C:\\", look), L"");  // too short
  EXPECT_EQ(ResolveAppLaunchTarget(L"Unknown!App", look), L"");
  EXPECT_EQ(AppLaunchTarget(L"plugin:x"), L"");
  EXPECT_EQ(AppIconPath(L"plugin:x"), L"");
}

TEST(MinutesUntilTest, FileTimeDifferenceInMinutes) {
  auto ft = [](uint64_t v) { return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)}; };
  uint64_t base = 133000000000000000ull;
  EXPECT_DOUBLE_EQ(MinutesBetween(ft(base), ft(base + 600000000ull * 15)), 15.0);
  EXPECT_DOUBLE_EQ(MinutesBetween(ft(base), ft(base - 300000000ull)), -0.5);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  EXPECT_NEAR(MinutesUntil(now), 0.0, 1.0);
}

TEST(CardStackTest, VisibleCardsWhileTheStackMoves) {
  auto at = [](float pos) { return VisibleCards(3, pos, 640, 400, 40, 1); };
  std::vector<VisibleCard> still = at(1);
  ASSERT_EQ(still.size(), 1u);
  EXPECT_EQ(still[0].index, 1);
  EXPECT_FLOAT_EQ(still[0].x, 120);
  EXPECT_TRUE(still[0].main);

  std::vector<VisibleCard> drag = at(0.03f);  // right at the start of a drag
  ASSERT_EQ(drag.size(), 2u);
  EXPECT_EQ(drag[0].index, 0);
  EXPECT_EQ(drag[1].index, 1);
  EXPECT_GT(drag[0].opacity, 0.9f);
  EXPECT_LT(drag[0].opacity, 1.f);
  EXPECT_GT(drag[1].opacity, 0.f);
  EXPECT_LT(drag[1].opacity, 0.1f);
  EXPECT_TRUE(drag[0].main);
  EXPECT_FALSE(drag[1].main);
  EXPECT_FLOAT_EQ(drag[1].x, 120 + 0.97f * 440);

  EXPECT_EQ(at(-0.9f).size(), 1u);  // beyond the ends: clamped to the first card
  EXPECT_EQ(at(0.5f).size(), 2u);
  EXPECT_EQ(at(0.5f)[0].main, false);  // no card is main exactly half way
  EXPECT_TRUE(VisibleCards(3, 1, 640, 400, 40, 0.005f).empty());
  EXPECT_TRUE(VisibleCards(0, 0, 640, 400, 40, 1).empty());
}

TEST(CardStackTest, DotsUpToNineThenACounter) {
  StackIndicator ten = BuildStackIndicator(10, 0, 640, 100, 1, 1);
  EXPECT_TRUE(ten.counter);
  EXPECT_EQ(ten.text, L"1 / 10");
  EXPECT_TRUE(ten.dots.empty());
  EXPECT_FLOAT_EQ(ten.alpha, 0.6f);
  EXPECT_EQ(BuildStackIndicator(12, 4.4f, 640, 100, 1, 1).text, L"5 / 12");

  StackIndicator nine = BuildStackIndicator(9, 2, 640, 100, 0.5f, 1);
  EXPECT_FALSE(nine.counter);
  ASSERT_EQ(nine.dots.size(), 9u);
  EXPECT_FLOAT_EQ(nine.dots[4].cx, 320);
  EXPECT_FLOAT_EQ(nine.dots[1].cx - nine.dots[0].cx, 11);
  EXPECT_FLOAT_EQ(nine.dots[2].radius, 3.3f);
  EXPECT_FLOAT_EQ(nine.dots[2].alpha, 0.88f * 0.5f);
  EXPECT_FLOAT_EQ(nine.dots[0].radius, 2.4f);
  EXPECT_FLOAT_EQ(nine.dots[0].alpha, 0.28f * 0.5f);
  EXPECT_FLOAT_EQ(nine.dots[3].hit.right - nine.dots[3].hit.left, 12);
  EXPECT_FLOAT_EQ(nine.dots[3].hit.bottom - nine.dots[3].hit.top, 16);
  EXPECT_FALSE(BuildStackIndicator(1, 0, 640, 100, 1, 1).shown);
}

TEST(CardStackTest, GhostCardsBelowTheDrop) {
  D2D1_RECT_F shape = D2D1::RectF(120, 8, 520, 140);
  EXPECT_TRUE(GhostCards(1, shape, 1, 1).empty());
  EXPECT_TRUE(GhostCards(3, shape, 0.01f, 1).empty());
  std::vector<GhostCard> two = GhostCards(2, shape, 1, 1);
  ASSERT_EQ(two.size(), 1u);
  EXPECT_FLOAT_EQ(two[0].rect.left, 132);
  EXPECT_FLOAT_EQ(two[0].rect.top, 32);
  EXPECT_FLOAT_EQ(two[0].rect.bottom, 145);
  std::vector<GhostCard> three = GhostCards(3, shape, 0.5f, 1);
  ASSERT_EQ(three.size(), 2u);
  EXPECT_FLOAT_EQ(three[0].rect.left, 144);  // the deeper one first
  EXPECT_FLOAT_EQ(three[0].rect.bottom, 150);
  EXPECT_FLOAT_EQ(three[0].fill.r, 14 / 255.f);
  EXPECT_FLOAT_EQ(three[1].fill.r, 24 / 255.f);
  EXPECT_FLOAT_EQ(three[1].outline.a, 0.03f);
}

TEST(CardGeometryTest, ControlsTipsAndIconGrid) {
  std::vector<CardControl> k = CardControls(120, 8, 400, 1);
  ASSERT_EQ(k.size(), 3u);
  EXPECT_EQ(k[0].kind, 40);
  EXPECT_FLOAT_EQ(k[0].cx, 446);
  EXPECT_EQ(k[1].kind, 2);
  EXPECT_FLOAT_EQ(k[1].cx, 472);
  EXPECT_EQ(k[2].kind, 1);
  EXPECT_FLOAT_EQ(k[2].cx, 498);
  EXPECT_FLOAT_EQ(k[0].cy, 30);
  EXPECT_FLOAT_EQ(k[0].hit.right - k[0].hit.left, 26);
  EXPECT_FLOAT_EQ(k[2].hit.right - k[2].hit.left, 28);
  EXPECT_FLOAT_EQ(k[2].hit.bottom - k[2].hit.top, 28);
  EXPECT_STREQ(k[0].tip, L"Bloquear");
  EXPECT_STREQ(k[1].tip, L"Favorito");
  EXPECT_STREQ(k[2].tip, L"Cerrar");

  // Mid-card: centred on the anchor, 20 below it.
  D2D1_RECT_F mid = CardTipBox(50, 14, 300, 30, 120, 400, 1);
  EXPECT_FLOAT_EQ((mid.left + mid.right) / 2, 300);
  EXPECT_FLOAT_EQ(mid.right - mid.left, 66);
  EXPECT_FLOAT_EQ(mid.top, 50);
  EXPECT_FLOAT_EQ(mid.bottom, 72);
  // Near the right edge: ends 6 x s inside the card.
  D2D1_RECT_F edge = CardTipBox(50, 14, 498, 30, 120, 400, 1);
  EXPECT_FLOAT_EQ(edge.right, 520 - 6);
  D2D1_RECT_F edge2 = CardTipBox(50, 14, 996, 60, 240, 800, 2);
  EXPECT_FLOAT_EQ(edge2.right, 1040 - 12);
  EXPECT_FLOAT_EQ(edge2.top, 100);

  D2D1_POINT_2F c = IconPoint(12, 12, 200, 50, 1.5f);
  EXPECT_FLOAT_EQ(c.x, 200);
  EXPECT_FLOAT_EQ(c.y, 50);
  D2D1_POINT_2F p = IconPoint(4, 20, 200, 50, 1.5f);
  EXPECT_FLOAT_EQ(p.x, 188);
  EXPECT_FLOAT_EQ(p.y, 62);
}

}  // namespace
