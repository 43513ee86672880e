// What the notch makes of its captures: the screenshot card with its sound
// and vault entry, the editor's save folder, the editor that cannot open yet,
// the video editor's cards and list, and the open capture state that keeps hovering and idle trimming off.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/util.h"
#include "capture/capture.h"
#include "capture/region_picker.h"
#include "capture/shot_editor.h"
#include "capture/video_editor.h"
#include "capture/video_sink.h"
#include "notch/queue/card_queue.h"
#include "notch/queue/notch_cards_fixture.h"
#include "notch/queue/picker_gates.h"

namespace {

using namespace cardtest;

// Gives each test a vault folder inside the temporary directory and one screenshot file, so cards,
// sounds and vault entries can be checked without touching the user's own vault.
class CaptureCards : public CardsTest {
 protected:
  // The base SetUp has to run first: both paths below are built from dir, which this class never
  // sets itself.
  void SetUp() override {
    CardsTest::SetUp();
    g_config.NotchSounds = 1;
    ctl.vault.folderOverride = dir + L"\\vault";
    shot = dir + L"\\Captura de \u00e1rea 2026-03-10 090000.png";
    // The file holds the three letters png and no picture. The tests of editors that cannot open a
    // file depend on that.
    qvtest::WriteFileBytes(shot, "png");
  }
  // Compares the whole path exactly, so an entry counts only when it points at the original file;
  // a copy kept in the vault folder would have another path and give false.
  bool VaultHolds(const std::wstring& path) {
    for (const VaultItem& item : ctl.vault.items)
      if (item.path == path) return true;
    return false;
  }
  std::wstring shot;
};

TEST_F(CaptureCards, AScreenshotBecomesACardWithItsSoundAndAVaultReference) {
  auto thumb = std::make_shared<ToastImage>();
  thumb->width = thumb->height = 96;
  // Starting from 7 shows that the id uses the counter before it is raised: the card gets
  // kInfoCardBase + 7 and the counter ends at 8.
  ctl.infoCounter = 7;
  ctl.OnScreenshot(shot, thumb, false);
  ASSERT_EQ(ctl.cards.size(), 1u);
  const Toast& t = ctl.cards[0].toast;
  EXPECT_EQ(t.id, kInfoCardBase + 7);
  EXPECT_EQ(ctl.infoCounter, 8u);
  EXPECT_EQ(t.appId, L"notch:screenshot");
  EXPECT_EQ(t.lines, (std::vector<std::wstring>{L"Captura de pantalla", L"Captura de \u00e1rea 2026-03-10 090000.png",
                                                L"Guardada en la b\u00f3veda"}));
  EXPECT_EQ(t.image, thumb);
  EXPECT_EQ(t.launch, shot);
  EXPECT_EQ(t.activationType, L"protocol");
  EXPECT_TRUE(t.noBodyClick);
  ASSERT_EQ(t.actions.size(), 1u);
  EXPECT_EQ(t.actions[0].label, L"Editar");
  EXPECT_EQ(t.actions[0].arguments, L"edit:" + shot);
  EXPECT_EQ(t.actions[0].activationType, L"notch");
  EXPECT_EQ(sounds.Take(), Strings{"SND_OBTURADOR"});
  EXPECT_TRUE(ctl.vault.loaded);
  EXPECT_TRUE(VaultHolds(shot));
  // The vault keeps a reference: the file stays where it was.
  EXPECT_TRUE(qvtest::FileExists(shot));
}

TEST_F(CaptureCards, ALongScreenshotPlaysItsOwnSound) {
  // The Long entry governs long screenshots alone: with it set to gota the call with true plays
  // SND_GOTA, and the later call with false still plays SND_OBTURADOR.
  SetIni(L"Sounds", L"Long", L"gota");
  ctl.OnScreenshot(shot, nullptr, true);
  ASSERT_EQ(ctl.cards.size(), 1u);
  EXPECT_EQ(sounds.Take(), Strings{"SND_GOTA"});
  ctl.OnScreenshot(shot, nullptr, false);
  EXPECT_EQ(sounds.Take(), Strings{"SND_OBTURADOR"});
}

TEST_F(CaptureCards, NoCardSoundOrVaultEntryWhileScreenshotsOrTheNotchAreOff) {
  struct Case {
    const char* what;
    uint8_t enabled;
    uint8_t screenshots;
  } cases[] = {{"screenshots off", 1, 0}, {"notch off", 0, 1}};
  // Both cases run on the same controller with no clean-up between them, which works because each
  // must leave cards, sounds, vault and counter untouched.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_config.NotchEnabled = c.enabled;
    g_config.NotchScreenshots = c.screenshots;
    ctl.OnScreenshot(shot, nullptr, false);
    EXPECT_TRUE(ctl.cards.empty());
    EXPECT_EQ(sounds.Take(), Strings{});
    EXPECT_FALSE(VaultHolds(shot));
    // A dropped screenshot must not use up a card id either.
    EXPECT_EQ(ctl.infoCounter, 0u);
  }
  // The file itself was never the notch's to keep or remove.
  EXPECT_TRUE(qvtest::FileExists(shot));
}

TEST_F(CaptureCards, ABlockedScreenshotCardIsSilent) {
  ctl.blockedApps = {L"notch:screenshot"};
  ctl.OnScreenshot(shot, nullptr, false);
  EXPECT_EQ(sounds.Take(), Strings{});
}

TEST(EditorSaveFolderRule, CopiesOfTheVaultAndOfTemporaryFilesGoToScreenshots) {
  const std::wstring vault = L"C:\\Users\\ana\\AppData\\Roaming\\Quorvane\\vault";
  const std::wstring temp = L"C:\\Users\\ana\\AppData\\Local\\Temp";
  const std::wstring shots = L"C:\\Users\\ana\\Pictures\\Screenshots";
  struct Case {
    const char* what;
    std::wstring image;
    std::wstring screenshots;
    std::wstring expect;
  } cases[] = {
      {"a vault copy", vault + L"\\a.png", shots, shots},
      {"a vault copy, other case", L"c:\\users\\ANA\\appdata\\roaming\\quorvane\\VAULT\\a.png", shots, shots},
      {"a temporary file", temp + L"\\notch-captura-77.png", shots, shots},
      {"a temporary file by forward slashes", L"C:\\Users\\ana\\AppData\\Local\\TEMP/x.png", shots, shots},
      {"anywhere else: beside it", L"D:\\Fotos\\viaje\\b.png", shots, L"D:\\Fotos\\viaje"},
      {"a folder inside the vault is not the vault", vault + L"\\sub\\c.png", shots, vault + L"\\sub"},
      {"a screenshot saves beside itself", shots + L"\\d.png", shots, shots},
      {"a vault copy without a screenshots folder", vault + L"\\a.png", L"", L""},
      {"a bare name", L"e.png", shots, L""},
  };
  // The temporary folder is passed with a trailing backslash, the form GetTempPath returns, and
  // the vault without one. The rule has to match the image's folder against both forms, ignoring
  // case and the kind of slash.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(EditorSaveFolder(c.image, vault, temp + L"\\", c.screenshots), c.expect);
  }
}

TEST_F(CaptureCards, AnEditorThatCannotOpenSaysSoAndIsDropped) {
  ctl.OpenEditor(shot);
  EXPECT_TRUE(ctl.shotEditors.empty());
  EXPECT_EQ(CardLines(), Strings{"Notch / No se pudo abrir la imagen"});
  EXPECT_FALSE(ctl.CaptureBusy());

  // Without graphics nothing is tried or said.
  ctl.cards.clear();
  // With graphics refused OpenEditor must return before it touches the file; otherwise the same
  // unreadable file would bring the error card of the first half again.
  ctl.graphicsHook = [] { return false; };
  ctl.OpenEditor(shot);
  EXPECT_TRUE(ctl.cards.empty());
}

TEST_F(CaptureCards, AVideoThatCannotOpenSaysSoAndIsDropped) {
  ctl.OpenVideoEditor(shot);  // not a video
  EXPECT_TRUE(ctl.videoEditors.empty());
  EXPECT_EQ(CardLines(), Strings{"Notch / No se pudo abrir el video"});
  EXPECT_FALSE(ctl.CaptureBusy());
}

TEST_F(CaptureCards, AnOpenVideoEditorSaysWhatItSavedAndLeavesTheListWhenClosed) {
  VideoFormat f;
  f.width = 64;
  f.height = 48;
  f.fps = 15;
  std::wstring video;
  {
    // The sink lives in its own block so that it is finalized and destroyed, and the clip complete
    // on disk, before the editor opens it.
    std::unique_ptr<VideoSink> sink = MakeAviSink();
    const SinkBeginResult b = sink->Begin(dir, L"clip", f);
    ASSERT_EQ(b.status, SinkBegin::Ok);
    video = b.path;
    std::vector<uint32_t> px(64 * 48, 0x00336699u);
    // Times count 10000000 to the second, so a frame at 15 fps lasts 666666 after integer
    // division. Thirty frames make a clip of about two seconds, the last one starting at 29 *
    // 666666 = 19333314.
    for (int k = 0; k < 30; ++k) ASSERT_EQ(sink->Write(px.data(), k * (10000000 / 15), 10000000 / 15).status, SinkWrite::Ok);
    ASSERT_TRUE(SUCCEEDED(sink->Finalize()));
  }
  ctl.OpenVideoEditor(video);
  // An empty list means the clip could not be opened. That is accepted only under Wine, where the
  // test is skipped; on Windows the assertion fails.
  if (ctl.videoEditors.empty()) {
    ASSERT_TRUE(UnderWine());
    GTEST_SKIP() << "Wine's source reader cannot open an AVI here: install gstreamer1.0-plugins-base and "
                    "gstreamer1.0-plugins-good (scripts/deps.sh)";
  }
  ASSERT_EQ(ctl.videoEditors.size(), 1u);
  EXPECT_TRUE(ctl.CaptureBusy());
  // The list owns the editor, and onClosed takes it off the list, so this reference must not be
  // used after that call.
  VideoEditor& editor = *ctl.videoEditors[0];
  ASSERT_TRUE(editor.onSaved);
  ASSERT_TRUE(editor.onClosed);
  editor.onSaved(dir + L"\\clip_editado.avi");
  EXPECT_EQ(CardLines(), Strings{"Notch / Video guardado: clip_editado.avi"});
  editor.onClosed();
  EXPECT_TRUE(ctl.videoEditors.empty());
  EXPECT_FALSE(ctl.CaptureBusy());
}

TEST_F(CaptureCards, AnOpenCaptureKeepsTheNotchBusyUntilDestroyAll) {
  ASSERT_TRUE(ctl.IsIdle());
  // The pointer rests at the top centre of the display: hovering would open.
  g_notchEnv.cursor = [](POINT* p) {
    *p = POINT{960, 1};
    return true;
  };
  g_notchEnv.foreground = [] { return ForegroundFacts{}; };
  struct Case {
    const char* what;
    std::function<void()> open;
  } cases[] = {
      {"a region picker", [this] { ctl.picker = std::make_unique<RegionPicker>(); }},
      {"a screenshot editor", [this] { ctl.shotEditors.push_back(std::make_unique<ShotEditor>()); }},
      {"a video editor", [this] { ctl.videoEditors.push_back(std::make_unique<VideoEditor>()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.open();
    EXPECT_TRUE(ctl.CaptureBusy());
    EXPECT_FALSE(ctl.IsIdle());
    // Two ticks in a row are enough to open a notch, so four would do it if the busy state did not
    // stop them. hoverTicks staying at 0 shows that the ticks are not even counted, so nothing
    // springs open the moment the capture ends.
    for (int i = 0; i < 4; ++i) ctl.HoverOpen();
    EXPECT_TRUE(ctl.windows.empty());
    EXPECT_EQ(ctl.hoverTicks, 0);
    ctl.DestroyAll();
    EXPECT_FALSE(ctl.picker);
    EXPECT_TRUE(ctl.shotEditors.empty());
    EXPECT_TRUE(ctl.videoEditors.empty());
    EXPECT_TRUE(ctl.IsIdle());
  }
  // With nothing open the same pointer opens the notch.
  for (int i = 0; i < 4 && ctl.windows.empty(); ++i) ctl.HoverOpen();
  EXPECT_EQ(ctl.windows.size(), 1u);
}

TEST_F(CaptureCards, NoPickerWhileOneIsOpenOrTheNotchOrItsGraphicsAreOff) {
  // The shared check receives the method that starts the picker, so the same gates can be tested
  // for another way of starting one.
  ExpectPickerGates(ctl, &NotchController::StartShot);
}

}  // namespace
