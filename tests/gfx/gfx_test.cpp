/*
 * Checks the graphics layer from the theme down to drawn pixels. The plain Theme tests call pure
 * functions with tables of inputs, so they need no device. The GfxTest cases use the one shared
 * Gfx object: they change g_config, the registry or the font hook, call ApplyTheme, and look at
 * the colours, fonts and caches that result. As that state is global, the fixture and RegDword put
 * it back after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "config/config.h"
#include "base/util.h"
#include "support/gfx_fixture.h"

namespace {

constexpr wchar_t kPersonalize[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kDwm[] = L"Software\\Microsoft\\Windows\\DWM";

// Sets or deletes an HKCU DWORD for one test and puts the old state back.
class RegDword {
 public:
  // Remembers the value as it was found. If it cannot be read as a DWORD, had_ stays false and the
  // destructor deletes the value. The two strings are kept as pointers, so they must outlive the
  // object.
  RegDword(const wchar_t* key, const wchar_t* value) : key_(key), value_(value) {
    DWORD size = sizeof(old_);
    had_ = RegGetValueW(HKEY_CURRENT_USER, key, value, RRF_RT_REG_DWORD, nullptr, &old_, &size) ==
           ERROR_SUCCESS;
  }
  // Runs even when a fatal assertion leaves the test early. It also runs before the fixture's
  // TearDown, so the ApplyTheme there reads the restored registry.
  ~RegDword() {
    if (had_)
      Set(old_);
    else
      Delete();
  }
  void Set(DWORD v) {
    RegSetKeyValueW(HKEY_CURRENT_USER, key_, value_, REG_DWORD, &v, sizeof(v));
  }
  void Delete() { RegDeleteKeyValueW(HKEY_CURRENT_USER, key_, value_); }

 private:
  const wchar_t* key_;
  const wchar_t* value_;
  DWORD old_ = 0;
  bool had_ = false;
};

// Keeps the global options and the theme of one test to itself.
class GfxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(qvtest::EnsureGfx());
    saved_ = g_config;
  }
  void TearDown() override {
    g_config = saved_;
    Gfx::Get().fontExistsForTest = nullptr;
    // Comes last because it computes the colours and fonts from the options and the font hook
    // restored above.
    Gfx::Get().ApplyTheme();
  }
  Config saved_;
};

// The tolerance is far below one step of an 8-bit channel, which is about 0.0039, so neighbouring
// colours are still told apart.
bool Near(const D2D1_COLOR_F& c, float r, float g, float b, float a) {
  return std::fabs(c.r - r) < 1e-4f && std::fabs(c.g - g) < 1e-4f && std::fabs(c.b - b) < 1e-4f &&
         std::fabs(c.a - a) < 1e-4f;
}

}  // namespace

TEST(Theme, ComputeThemeTable) {
  // The accent is stored with red in the lowest byte: 0xAB3366CC means red 0xCC, green 0x66 and
  // blue 0x33.
  const DWORD light = 1, darkApps = 0, accent = 0xAB3366CC;  // top byte ignored
  struct Case {
    int theme, accentOption;
    // A null pointer stands for a registry value that is missing or unreadable, which is different
    // from a value of 0.
    const DWORD* apps;
    const DWORD* accentColor;
    bool dark;
    float r, g, b;
  } cases[] = {
      {0, 0, nullptr, nullptr, false, 0, 122 / 255.f, 1},   // value missing: light
      {0, 0, &light, nullptr, false, 0, 122 / 255.f, 1},
      {0, 0, &darkApps, nullptr, true, 10 / 255.f, 132 / 255.f, 1},
      {1, 0, &darkApps, nullptr, false, 0, 122 / 255.f, 1},  // "Clara" is always light
      {2, 0, &light, nullptr, true, 10 / 255.f, 132 / 255.f, 1},
      {2, 0, nullptr, nullptr, true, 10 / 255.f, 132 / 255.f, 1},
      {0, 1, nullptr, &accent, false, 0xCC / 255.f, 0x66 / 255.f, 0x33 / 255.f},  // red is the low byte
      {0, 1, nullptr, nullptr, false, 0, 122 / 255.f, 1},  // unreadable accent: the default
      {0, 0, nullptr, &accent, false, 0, 122 / 255.f, 1},  // "Azul macOS" ignores Windows' accent
  };
  for (const Case& c : cases) {
    ThemeValues t = ComputeTheme(c.theme, c.accentOption, c.apps, c.accentColor);
    SCOPED_TRACE(testing::Message() << "theme " << c.theme << " accent " << c.accentOption);
    EXPECT_EQ(t.dark, c.dark);
    EXPECT_TRUE(Near(t.accent, c.r, c.g, c.b, 1));
    if (c.dark) {
      EXPECT_TRUE(Near(t.text, 1, 1, 1, 0.92f));
      EXPECT_TRUE(Near(t.textDim, 1, 1, 1, 0.45f));
    } else {
      EXPECT_TRUE(Near(t.text, 0, 0, 0, 0.88f));
      EXPECT_TRUE(Near(t.textDim, 0, 0, 0, 0.35f));
    }
  }
}

TEST_F(GfxTest, ApplyThemeReadsWindowsValues) {
  Gfx& g = Gfx::Get();
  // Both objects are made before anything is changed, so they save the user's real values.
  RegDword apps(kPersonalize, L"AppsUseLightTheme");
  RegDword accent(kDwm, L"AccentColor");

  g_config.Theme = 0;
  g_config.Accent = 0;
  apps.Delete();
  g.ApplyTheme();
  EXPECT_FALSE(g.dark);

  apps.Set(0);
  g.ApplyTheme();
  EXPECT_TRUE(g.dark);
  EXPECT_TRUE(Near(g.accent, 10 / 255.f, 132 / 255.f, 1, 1));
  EXPECT_TRUE(Near(g.text, 1, 1, 1, 0.92f));

  // AppsUseLightTheme is still 0 here, so a light result proves that the option wins over the
  // Windows setting.
  g_config.Theme = 1;
  g.ApplyTheme();
  EXPECT_FALSE(g.dark);

  g_config.Accent = 1;
  // Read from the low byte up: red 0xF0, green 0x20, blue 0x10.
  accent.Set(0xFF1020F0);
  g.ApplyTheme();
  EXPECT_TRUE(Near(g.accent, 0xF0 / 255.f, 0x20 / 255.f, 0x10 / 255.f, 1));
  accent.Delete();
  g.ApplyTheme();
  // Accent is still 1, but with the value gone the default blue of the light theme returns.
  EXPECT_TRUE(Near(g.accent, 0, 122 / 255.f, 1, 1));
}

TEST(Theme, UiFontChain) {
  // Builds a font lookup over a fixed set. The set is captured by value, so the lambda stays valid
  // after the call. Its comparison is case-sensitive.
  auto only = [](std::set<std::wstring> installed) {
    return [installed](const std::wstring& f) { return installed.count(f) > 0; };
  };
  // The rows fix the order: an installed setting comes first, then the chain, in which SF Pro Text
  // beats SF Pro and both SF Pro and Segoe UI Variable Text beat Segoe UI. After the chain comes
  // first, the first system family, and Segoe UI if even that is empty. The lower-case "segoe ui"
  // is not in the set, so that row gets its answer from the chain.
  struct Case {
    std::wstring setting;
    std::set<std::wstring> installed;
    std::wstring first;
    std::wstring expected;
  } cases[] = {
      {L"", {L"Segoe UI", L"Segoe UI Variable Text"}, L"Arial", L"Segoe UI Variable Text"},
      {L"", {L"Segoe UI", L"SF Pro"}, L"Arial", L"SF Pro"},
      {L"", {L"SF Pro", L"SF Pro Text"}, L"Arial", L"SF Pro Text"},
      {L"", {L"Segoe UI"}, L"Arial", L"Segoe UI"},
      {L"Inter", {L"Inter", L"Segoe UI"}, L"Arial", L"Inter"},
      // A family that is not installed falls back to the chain, not to itself.
      {L"Inter", {L"Segoe UI"}, L"Arial", L"Segoe UI"},
      {L"segoe ui", {L"Segoe UI"}, L"Arial", L"Segoe UI"},
      // Nothing of the chain (Wine: DejaVu only): the first system family.
      {L"", {L"DejaVu Sans"}, L"DejaVu Sans", L"DejaVu Sans"},
      {L"Inter", {}, L"DejaVu Serif", L"DejaVu Serif"},
      {L"", {}, L"", L"Segoe UI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "setting '" << WideToUtf8(c.setting) << "'");
    EXPECT_EQ(ChooseUiFont(c.setting, true, only(c.installed), c.first), c.expected);
  }
  // With the second argument false the setting is not used, although Inter is installed, and the
  // result is Segoe UI, not the first system family.
  EXPECT_EQ(ChooseUiFont(L"Inter", false, only({L"Inter"}), L"Arial"), L"Segoe UI");
}

TEST_F(GfxTest, ApplyThemeChoosesInstalledFonts) {
  Gfx& g = Gfx::Get();
  // The hook replaces the lookup of installed fonts, so the results do not depend on the machine.
  g.fontExistsForTest = [](const std::wstring& f) {
    return f == L"Segoe UI" || f == L"Mono Test" || f == L"Segoe Fluent Icons";
  };
  g_config.FontFamily = L"Mono Test";
  g.ApplyTheme();
  EXPECT_EQ(g.uiFont, L"Mono Test");
  EXPECT_EQ(g.iconFont, L"Segoe Fluent Icons");
  g_config.FontFamily = L"Missing Family";
  g.ApplyTheme();
  EXPECT_EQ(g.uiFont, L"Segoe UI");
  // With no font found at all, the icon font still gets a fixed name to fall back on.
  g.fontExistsForTest = [](const std::wstring&) { return false; };
  g.ApplyTheme();
  EXPECT_EQ(g.iconFont, L"Segoe MDL2 Assets");

  // With the real collection the UI font always exists, so text draws.
  g.fontExistsForTest = nullptr;
  g_config.FontFamily.clear();
  g.ApplyTheme();
  EXPECT_TRUE(g.FontExists(g.uiFont)) << WideToUtf8(g.uiFont);
  EXPECT_FALSE(g.FontExists(L"No Such Family Anywhere"));
}

TEST_F(GfxTest, TextFormatCacheKeys) {
  Gfx& g = Gfx::Get();
  g.ApplyTheme();
  ASSERT_TRUE(g.formats.empty());  // the theme empties the cache
  IDWriteTextFormat* a = g.TextFormat(13, 400);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(g.TextFormat(13, 400), a);
  EXPECT_EQ(g.TextFormat(13, 400, g.uiFont), a);  // the empty family is the UI font
  EXPECT_NE(g.TextFormat(13, 600), a);
  EXPECT_NE(g.TextFormat(13.5f, 400), a);
  IDWriteTextFormat* upper = g.TextFormat(12, 400, L"DejaVu Sans");
  IDWriteTextFormat* lower = g.TextFormat(12, 400, L"dejavu sans");
  ASSERT_NE(upper, nullptr);
  ASSERT_NE(lower, nullptr);
  EXPECT_NE(upper, lower);  // family case matters
  // The five are 13/400, 13/600, 13.5/400 and the two spellings of DejaVu Sans. Asking for the UI
  // font by name added none.
  EXPECT_EQ(g.formats.size(), 5u);
  EXPECT_EQ(a->GetWordWrapping(), DWRITE_WORD_WRAPPING_NO_WRAP);
  DWRITE_TRIMMING trimming{};
  IDWriteInlineObject* sign = nullptr;
  ASSERT_HRESULT_SUCCEEDED(a->GetTrimming(&trimming, &sign));
  EXPECT_EQ(trimming.granularity, DWRITE_TRIMMING_GRANULARITY_CHARACTER);
  EXPECT_NE(sign, nullptr);
  // GetTrimming returns the sign with a reference of its own, which the caller has to release. The
  // formats belong to the cache and are not released here.
  if (sign) sign->Release();
  EXPECT_FLOAT_EQ(a->GetFontSize(), 13.f);
  g.ApplyTheme();
  EXPECT_TRUE(g.formats.empty());
}

TEST(Theme, EmojiRanges) {
  using R = std::vector<std::pair<uint32_t, uint32_t>>;
  // Ranges count UTF-16 units and leave out their end. In "a \x2764\xFE0F b" the heart is unit 2
  // and its selector unit 3, giving {2, 4}. A surrogate pair takes two units, so the eye in a
  // speech bubble has 7. A joiner with nothing after it stays outside the range.
  struct Case {
    std::wstring text;
    R ranges;
  } cases[] = {
      {L"\x2764\xFE0F", {{0, 2}}},                             // red heart
      {L"1\xFE0F\x20E3", {{0, 3}}},                            // keycap one
      {L"\xD83D\xDE00", {}},                                   // U+1F600 alone
      {L"plain text", {}},
      {L"a \x2764\xFE0F b", {{2, 4}}},
      {L"\xD83D\xDE00\x2764\xFE0F", {{2, 4}}},                 // only the sequence
      {L"\xD83D\xDC41\xFE0F\x200D\xD83D\xDDE8\xFE0F", {{0, 7}}},  // eye in speech bubble
      {L"\x2764\xFE0F\x200D\xD83D\xDD25", {{0, 5}}},           // heart on fire
      {L"\x2764\xFE0F\x200D", {{0, 2}}},                       // nothing joined at the end
      {L"#\x20E3x", {{0, 2}}},
      {L"\xFE0F", {}},                                         // lone selector
      {L"\xD83D\xDC4D\xFE0F!", {{0, 3}}},                      // surrogate pair + selector
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case of " << c.text.size() << " units");
    EXPECT_EQ(EmojiRanges(c.text), c.ranges);
  }
}

TEST_F(GfxTest, EmojiFontOnlyWhenInstalled) {
  Gfx& g = Gfx::Get();
  g.ApplyTheme();
  IDWriteTextFormat* f = g.TextFormat(14);
  ASSERT_NE(f, nullptr);
  auto familyAt = [](IDWriteTextLayout* l, UINT32 pos) {
    wchar_t name[64] = {};
    l->GetFontFamilyName(pos, name, 64);
    return std::wstring(name);
  };
  const std::wstring text = L"a\x2764\xFE0F";
  // Which branch runs depends on the machine: the emoji font is used where it exists, and
  // elsewhere the layout must keep the UI font.
  if (g.FontExists(L"Segoe UI Emoji")) {
    IDWriteTextLayout* l = g.MakeTextLayout(text, f, 500, 50);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(familyAt(l, 1), L"Segoe UI Emoji");
    // Position 0 is the plain letter. The emoji font must cover the sequence alone and not the
    // whole text.
    EXPECT_NE(familyAt(l, 0), L"Segoe UI Emoji");
    l->Release();
  } else {
    // Naming the missing font would break the layout: it is left alone.
    IDWriteTextLayout* l = g.MakeTextLayout(text, f, 500, 50);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(familyAt(l, 1), g.uiFont);
    l->Release();
    EXPECT_GT(g.MeasureText(text, f).width, 0.f);
  }
}

TEST_F(GfxTest, MeasureText) {
  Gfx& g = Gfx::Get();
  IDWriteTextFormat* f = g.TextFormat(13);
  ASSERT_NE(f, nullptr);
  D2D1_SIZE_F word = g.MeasureText(L"Hola", f);
  D2D1_SIZE_F spaced = g.MeasureText(L"Hola  ", f);
  EXPECT_GT(word.width, 0.f);
  EXPECT_GT(word.height, 0.f);
  EXPECT_GT(spaced.width, word.width);  // trailing blanks count
  D2D1_SIZE_F none = g.MeasureText(L"Hola", nullptr);
  EXPECT_EQ(none.width, 0.f);
  EXPECT_EQ(none.height, 0.f);
}

// Both calls return the same object, so the second colour replaces the first. A caller has to draw
// with the brush before asking for another colour.
TEST_F(GfxTest, SharedBrushIsRecoloured) {
  Gfx& g = Gfx::Get();
  ID2D1SolidColorBrush* a = g.Brush(D2D1::ColorF(1, 0, 0, 1));
  ASSERT_NE(a, nullptr);
  ID2D1SolidColorBrush* b = g.Brush(D2D1::ColorF(0, 0, 1, 0.5f));
  EXPECT_EQ(a, b);
  D2D1_COLOR_F c = b->GetColor();
  EXPECT_TRUE(Near(c, 0, 0, 1, 0.5f));
}

TEST_F(GfxTest, BackdropModeFromOption) {
  // Values outside 0 to 2, such as 3 and -1, fall back to mode 0.
  const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}};
  for (auto [blur, mode] : cases) {
    g_config.Blur = blur;
    EXPECT_EQ(BackdropMode(), mode) << blur;
  }
}

TEST_F(GfxTest, WindowEffectsAreHarmless) {
  qvtest::TestSurface w;
  ASSERT_TRUE(w.CreatePopup(0, 0, 10, 10));
  // The result is not checked, because it depends on the system. Only the null window below has a
  // fixed answer.
  ApplyBackdrop(w.hwnd, 1, true);  // Wine refuses; Windows applies it
  ApplyBackdrop(w.hwnd, 0, false);
  SetCornerPreference(w.hwnd, true);
  EXPECT_FALSE(ApplyBackdrop(nullptr, 1, false));
  RECT r = PrimaryMonitorRect();
  EXPECT_GT(r.right - r.left, 0);
  EXPECT_GT(r.bottom - r.top, 0);
  w.Destroy();
}

TEST_F(GfxTest, IconToBitmap) {
  HICON icon = LoadIconW(nullptr, IDI_APPLICATION);
  ASSERT_NE(icon, nullptr);
  ID2D1Bitmap* bmp = IconToBitmap(icon);
  ASSERT_NE(bmp, nullptr);
  D2D1_SIZE_U size = bmp->GetPixelSize();
  EXPECT_GT(size.width, 0u);
  EXPECT_EQ(bmp->GetPixelFormat().alphaMode, D2D1_ALPHA_MODE_PREMULTIPLIED);
  // The bitmap belongs to the caller and must be released. The icon is a shared system one and
  // must not be destroyed.
  bmp->Release();
  EXPECT_EQ(IconToBitmap(nullptr), nullptr);
}

TEST_F(GfxTest, ReleasedDevicesComeBackWithInit) {
  Gfx& g = Gfx::Get();
  // The generation goes up by one when the devices are made again, and a repeated Init on a ready
  // object leaves it alone.
  int before = g.generation;
  EXPECT_TRUE(g.Init());  // already ready: nothing new
  EXPECT_EQ(g.generation, before);
  g.ReleaseDevice();
  EXPECT_FALSE(g.IsReady());
  // Between ReleaseDevice and the next Init the drawing helpers answer null, so callers have to
  // check what they get.
  EXPECT_EQ(g.Brush(D2D1::ColorF(0, 0, 0, 1)), nullptr);
  EXPECT_EQ(IconToBitmap(LoadIconW(nullptr, IDI_APPLICATION)), nullptr);
  ASSERT_TRUE(g.Init());
  EXPECT_EQ(g.generation, before + 1);
  g.Trim();
  EXPECT_TRUE(g.IsReady());
}

TEST_F(GfxTest, DrawingRoutinesIgnoreMissingInput) {
  qvtest::TestSurface w;
  // The -1 values can only turn into the expected 0 if the paint callback really ran and the
  // routine returned 0.
  float empty = -1, nullFormat = -1, text = 0;
  w.paint = [&](ID2D1DeviceContext* dc) {
    empty = DrawTextInBand(dc, L"", Gfx::Get().TextFormat(12), 0, 0, 20, Gfx::Get().text);
    nullFormat = DrawTextInBand(dc, L"x", nullptr, 0, 0, 20, Gfx::Get().text);
    DrawTextColored(dc, L"", Gfx::Get().TextFormat(12), 0, 0, Gfx::Get().text);
    DrawTextColored(dc, L"x", nullptr, 0, 0, Gfx::Get().text);
    // The trailing blanks are part of the returned width, which must equal what MeasureText gives.
    // The fractional x of 2.4 must not change it.
    text = DrawTextInBand(dc, L"Menú  ", Gfx::Get().TextFormat(12), 2.4f, 0, 20, Gfx::Get().text);
  };
  ASSERT_TRUE(w.CreatePopup(0, 0, 80, 20));
  w.Show();
  PresentedImage img;
  ASSERT_TRUE(qvtest::RenderAndRead(w, img));
  EXPECT_EQ(empty, 0.f);
  EXPECT_EQ(nullFormat, 0.f);
  EXPECT_FLOAT_EQ(text, Gfx::Get().MeasureText(L"Menú  ", Gfx::Get().TextFormat(12)).width);
  int visible = 0;
  for (uint32_t p : img.pixels)
    if (p >> 24) ++visible;
  EXPECT_GT(visible, 0);
  w.Destroy();
}
