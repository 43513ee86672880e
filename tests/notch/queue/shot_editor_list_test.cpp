// The notch's list of screenshot editors: OpenEditor keeps the ones that
// open, a closed editor leaves the list through its onClosed, and DestroyAll
// drops the open ones without their close running afterwards.
#include <gtest/gtest.h>

#include <string>

#include "capture/editor/editor_ini.h"
#include "capture/shot_editor.h"
#include "gfx/surface.h"
#include "notch/queue/controller.h"
#include "support/desktop_support.h"
#include "support/popup_ui_env.h"
#include "support/test_support.h"

namespace {

class NotchShotEditors : public popuptest::UiSuite {
 protected:
  void SetUp() override {
    dir = qvtest::NewTempDir(L"noteditors");
    png = dir + L"\\shot.png";
    PresentedImage img;
    img.width = 40;
    img.height = 30;
    img.pixels.assign(40 * 30, 0xFF3366CC);
    ASSERT_TRUE(WritePng(img, png));
  }
  void TearDown() override { qvtest::RemoveTree(dir); }
  std::wstring dir, png;
  desk::FileSetAside ini{EditorIniPath()};
};

}  // namespace

TEST_F(NotchShotEditors, AClosedEditorLeavesTheList) {
  NotchController ctl;
  ctl.OpenEditor(png);
  ASSERT_EQ(ctl.shotEditors.size(), 1u);
  HWND w = ctl.shotEditors[0]->hwnd;
  ASSERT_TRUE(w && IsWindowVisible(w));
  PostMessageW(w, WM_CLOSE, 0, 0);
  EXPECT_TRUE(popuptest::PumpUntil([&] { return ctl.shotEditors.empty(); }, 5000));
  EXPECT_FALSE(IsWindow(w));
  EXPECT_TRUE(qvtest::FileExists(EditorIniPath()));
}

TEST_F(NotchShotEditors, DestroyAllDropsThemWithoutTheirClose) {
  NotchController ctl;
  ctl.OpenEditor(png);
  ctl.OpenEditor(png);
  ASSERT_EQ(ctl.shotEditors.size(), 2u);
  HWND a = ctl.shotEditors[0]->hwnd, b = ctl.shotEditors[1]->hwnd;
  // One has its close posted already; the owner goes first.
  SendMessageW(a, WM_CLOSE, 0, 0);
  ctl.DestroyAll();
  EXPECT_TRUE(ctl.shotEditors.empty());
  EXPECT_FALSE(IsWindow(a));
  EXPECT_FALSE(IsWindow(b));
  EXPECT_TRUE(popuptest::DrainPosted());
  EXPECT_TRUE(ctl.shotEditors.empty());
  // Neither close ran: nothing was saved.
  EXPECT_FALSE(qvtest::FileExists(EditorIniPath()));
}

TEST_F(NotchShotEditors, AnImageThatCannotBeOpenedKeepsNone) {
  NotchController ctl;
  const std::wstring bad = dir + L"\\bad.png";
  qvtest::WriteFileBytes(bad, "no picture");
  ctl.OpenEditor(bad);
  EXPECT_TRUE(ctl.shotEditors.empty());
}
