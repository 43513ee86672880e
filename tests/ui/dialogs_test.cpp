// The common dialogs' seam: the colour dialog's byte order and the scripted
// answers tests give in place of the system's dialogs.
#include <gtest/gtest.h>

#include "ui/dialogs.h"

// Checks the conversion between RGB numbers and COLORREF in both directions, then that answers
// installed with SetOverridesForTest are what the Dialogs calls return. The second test ends by
// installing an empty set, so its answers don't reach later tests.
TEST(Dialogs, ColourByteOrder) {
  struct Case {
    int rgb;
    // COLORREF keeps red in the lowest byte, so 0x123456 has its outer bytes swapped to 0x563412.
    COLORREF ref;
  } cases[] = {{0x123456, 0x00563412}, {0xFF0000, 0x000000FF}, {0x0000FF, 0x00FF0000},
               {0x000000, 0x00000000}, {0xFFFFFF, 0x00FFFFFF}};
  for (const Case& c : cases) {
    EXPECT_EQ(Dialogs::RgbToColorRef(c.rgb), c.ref) << std::hex << c.rgb;
    EXPECT_EQ(Dialogs::ColorRefToRgb(c.ref), c.rgb) << std::hex << c.rgb;
  }
  // Bits above the colour never reach the dialog.
  EXPECT_EQ(Dialogs::RgbToColorRef(0x7F123456), 0x00563412u);
}

TEST(Dialogs, OverridesAnswerInsteadOfTheSystem) {
  Dialogs::Overrides o;
  int asked = 0;
  o.colour = [&](HWND, int rgb, int* out) {
    ++asked;
    *out = rgb ^ 0xFFFFFF;
    return true;
  };
  o.file = [](HWND, const std::wstring& name, const std::wstring& pattern) {
    return name + L"|" + pattern;
  };
  o.folder = [](HWND, const std::wstring& title) { return L"C:\\" + title; };
  o.message = [](HWND, const std::wstring&, const std::wstring&, UINT flags) {
    // Depends on the flags, so an IDNO below also shows that they were passed through.
    return static_cast<int>(flags & MB_DEFBUTTON2 ? IDNO : IDYES);
  };
  Dialogs::SetOverridesForTest(o);
  int out = 0;
  EXPECT_TRUE(Dialogs::PickColour(nullptr, 0x0000FF, &out));
  // The scripted answer inverts the colour it was given: 0x0000FF ^ 0xFFFFFF = 0xFFFF00.
  EXPECT_EQ(out, 0xFFFF00);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Dialogs::PickFile(nullptr, L"Plugin comprimido (*.zip)", L"*.zip"),
            L"Plugin comprimido (*.zip)|*.zip");
  EXPECT_EQ(Dialogs::PickFolder(nullptr, L"x"), L"C:\\x");
  EXPECT_EQ(Dialogs::Message(nullptr, L"?", L"t", MB_YESNO | MB_DEFBUTTON2), IDNO);
  Dialogs::SetOverridesForTest({});
}
