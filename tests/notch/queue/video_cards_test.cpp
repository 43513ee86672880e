// What the notch makes of its recordings: the recording card with its sound
// and no vault entry, its size line, and the recording in the capture state
// (busy while it runs, the shortcut stopping it, the end at shutdown).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "capture/fake_video_sink.h"
#include "capture/recorder.h"
#include "notch/queue/card_queue.h"
#include "notch/queue/notch_cards_fixture.h"
#include "support/test_support.h"

namespace {

using namespace cardtest;

TEST(VideoCardLine, MinutesSecondsAndMegabytes) {
  // Seconds are rounded to the nearest whole before the split, with halves going up: 61.6 becomes
  // 62, shown as 01:02. A megabyte is 1048576 bytes, so 52429 extra bytes are just over 0.05 and
  // turn 10 into 10.1. Larger sizes stay in megabytes.
  struct Case {
    double seconds;
    uint64_t bytes;
    const wchar_t* expect;
  } cases[] = {
      {1.0, 1572864, L"00:01 \u00b7 1.5 MB"},
      {0.4, 0, L"00:00 \u00b7 0.0 MB"},
      {0.5, 1048576, L"00:01 \u00b7 1.0 MB"},
      {61.6, 10 * 1048576ull + 52429, L"01:02 \u00b7 10.1 MB"},
      {1200.0, 3ull * 1024 * 1048576, L"20:00 \u00b7 3072.0 MB"},
  };
  for (const Case& c : cases) EXPECT_EQ(VideoCardLine(c.seconds, c.bytes), c.expect) << c.seconds;
}

class VideoCards : public CardsTest {
 protected:
  // The base set-up runs first, as the paths below build on its `dir`. The file really exists with
  // 1572864 bytes, because the card reads its size from disk: 1.5 MB.
  void SetUp() override {
    CardsTest::SetUp();
    g_config.NotchSounds = 1;
    ctl.vault.folderOverride = dir + L"\\vault";
    video = dir + L"\\Grabaci\u00f3n 2026-03-10 090000.avi";
    qvtest::WriteFileBytes(video, std::string(1572864, 'v'));
  }
  std::wstring video;
};

TEST_F(VideoCards, ARecordingBecomesACardWithEditAndShow) {
  auto thumb = std::make_shared<ToastImage>();
  thumb->width = thumb->height = 96;
  // The card id is the base plus this counter, here 3.
  ctl.infoCounter = 3;
  ctl.OnVideo(video, thumb, 1.0);
  ASSERT_EQ(ctl.cards.size(), 1u);
  const Toast& t = ctl.cards[0].toast;
  EXPECT_EQ(t.id, kInfoCardBase + 3);
  EXPECT_EQ(t.appId, L"notch:screenshot");
  EXPECT_EQ(t.lines, (std::vector<std::wstring>{L"Video grabado", L"Grabaci\u00f3n 2026-03-10 090000.avi",
                                                L"00:01 \u00b7 1.5 MB"}));
  EXPECT_EQ(t.image, thumb);
  EXPECT_EQ(t.launch, video);
  EXPECT_EQ(t.activationType, L"protocol");
  EXPECT_TRUE(t.noBodyClick);
  ASSERT_EQ(t.actions.size(), 2u);
  EXPECT_EQ(t.actions[0].label, L"Editar");
  EXPECT_EQ(t.actions[0].arguments, L"vedit:" + video);
  EXPECT_EQ(t.actions[0].activationType, L"notch");
  EXPECT_EQ(t.actions[1].label, L"Mostrar");
  EXPECT_EQ(t.actions[1].arguments, L"vshow:" + video);
  EXPECT_EQ(t.actions[1].activationType, L"notch");
  EXPECT_EQ(sounds.Take(), Strings{"SND_OBTURADOR"});
  // Videos stay out of the vault.
  EXPECT_TRUE(ctl.vault.items.empty());
}

TEST_F(VideoCards, AMissingFileReadsAsNoMegabytes) {
  // A file that cannot be found still gives a card; its size reads as 0, and 2.6 seconds round to
  // 3.
  ctl.OnVideo(dir + L"\\gone.avi", nullptr, 2.6);
  ASSERT_EQ(ctl.cards.size(), 1u);
  EXPECT_EQ(ctl.cards[0].toast.lines[2], L"00:03 \u00b7 0.0 MB");
}

TEST_F(VideoCards, BlockedOrOffGivesNoSoundOrNoCard) {
  // Sets the loaded list directly, so no ini entry or `ReloadRules` is needed.
  ctl.blockedApps = {L"notch:screenshot"};
  ctl.OnVideo(video, nullptr, 1.0);
  EXPECT_TRUE(sounds.Take().empty());
  ctl.blockedApps.clear();
  ctl.cards.clear();
  g_config.NotchEnabled = 0;
  ctl.OnVideo(video, nullptr, 1.0);
  EXPECT_TRUE(ctl.cards.empty());
  EXPECT_TRUE(sounds.Take().empty());
}

// Runs a real `Recorder` with a fake sink, whose shared log shows the test which frames, paths and
// finished files the recorder produced.
class VideoRecording : public CardsTest {
 protected:
  void SetUp() override {
    CardsTest::SetUp();
    folder = dir + L"\\Capturas";
    log = std::make_shared<qvtest::FakeSinkLog>();
    ctl.recorder = std::make_unique<Recorder>();
    // Both functions capture copies, so they do not depend on the fixture's members; the log is
    // shared by the sink and the test.
    ctl.recorder->folder = [f = folder] { return f; };
    ctl.recorder->sinkFactory = [l = log] { return std::make_unique<qvtest::FakeVideoSink>(qvtest::FakeSinkScript{}, l); };
  }
  void TearDown() override {
    // Ends a recording a test left running before the base class takes its set-up down.
    // `EndCaptures` takes seconds, hence the division.
    ctl.EndCaptures(qvtest::Deadline(10000) / 1000.0);
    CardsTest::TearDown();
  }
  std::wstring folder;
  std::shared_ptr<qvtest::FakeSinkLog> log;
};

TEST_F(VideoRecording, KeepsTheNotchBusyAndTheShortcutStopsIt) {
  ASSERT_TRUE(ctl.recorder->Start(RECT{100, 100, 228, 196}, nullptr));
  EXPECT_TRUE(ctl.CaptureBusy());
  EXPECT_FALSE(ctl.IsIdle());
  // The area screenshot waits while recording.
  ctl.StartShot();
  EXPECT_FALSE(ctl.picker);
  // Waits for a few frames, so that the shortcut stops a recording that is truly under way.
  ASSERT_TRUE(qvtest::WaitFor([&] { return log->Frames() >= 3; }, 20000));
  // The recording shortcut again: the recording ends and finishes its file.
  ctl.StartVideo();
  EXPECT_FALSE(ctl.picker);
  // `StartVideo` does not wait for the file to be finished, so the test polls, reading the count
  // under the log's lock because recording goes on meanwhile.
  ASSERT_TRUE(qvtest::WaitFor(
      [&] {
        std::lock_guard<std::mutex> g(log->lock);
        return log->finalized == 1;
      },
      20000));
}

TEST_F(VideoRecording, EndCapturesLeavesAFinishedFileAndNoWindows) {
  ASSERT_TRUE(ctl.recorder->Start(RECT{100, 100, 228, 196}, nullptr));
  // The handles are fetched while the recording runs, so that they can be checked after it has
  // ended.
  HWND bar = ctl.recorder->BarWindow(), ring = ctl.recorder->FrameWindow();
  ASSERT_TRUE(qvtest::WaitFor([&] { return log->Frames() >= 3; }, 20000));
  EXPECT_TRUE(ctl.EndCaptures(qvtest::Deadline(5000) / 1000.0));
  EXPECT_FALSE(ctl.CaptureBusy());
  EXPECT_FALSE(IsWindow(bar));
  EXPECT_FALSE(IsWindow(ring));
  ASSERT_EQ(log->paths.size(), 1u);
  EXPECT_TRUE(qvtest::FileExists(log->paths[0]));
  EXPECT_EQ(log->finalized, 1);
  // Nothing left to end.
  EXPECT_TRUE(ctl.EndCaptures(0));
}

TEST(VideoRecordingNone, EndCapturesWithoutARecorderIsDone) {
  NotchController ctl;
  EXPECT_TRUE(ctl.EndCaptures(5.0));
}

}  // namespace
