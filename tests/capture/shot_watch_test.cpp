// The screenshots folder watch: which names count, the diff between two
// listings, and a real watch on a temporary folder (new, partial, empty,
// renamed, re-created and skipped files; stopping with files pending).
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "capture/shot_watch.h"
#include "support/popup_ui_env.h"
#include "support/test_support.h"

namespace {

using qvtest::Narrow;

TEST(ShotWatchRules, ImageNamesInAnyCase) {
  struct Case {
    const wchar_t* name;
    bool image;
  };
  const Case cases[] = {
      {L"a.png", true},   {L"Foo.PNG", true},  {L"b.Jpg", true},   {L"c.jpeg", true},
      {L"d.BMP", true},   {L"e.gif", true},    {L"c.webp", false}, {L"png", false},
      {L"a.png.txt", false}, {L"x.tiff", false}, {L"noext", false}, {L".png", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name));
    EXPECT_EQ(ShotWatchRules::IsImageName(c.name), c.image);
  }
}

TEST(ShotWatchRules, TheCapturesOwnFilesAreLeftOut) {
  struct Case {
    const wchar_t* name;
    bool own;
  };
  const Case cases[] = {
      {L"Captura de \u00e1rea 2026-01-01 101010.png", true},
      {L"Captura larga 2026-01-01 101010 (2).png", true},
      {L"foto_editada.png", true},
      {L"Captura de pantalla 1.png", false},
      {L"captura larga.png", false},  // the stems count as written
      {L"Screenshot 2026.png", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name));
    EXPECT_EQ(ShotWatchRules::IsOwnCapture(c.name), c.own);
  }
}

TEST(ShotWatchRules, DiffTellsNewAndRemovedNames) {
  const std::set<std::wstring> known = {L"a.png", L"b.png", L"c.png"};
  const std::set<std::wstring> current = {L"b.png", L"c.png", L"d.png", L"B.png"};
  const ShotWatchRules::NameDiff d = ShotWatchRules::DiffNames(known, current);
  EXPECT_EQ(d.added, (std::vector<std::wstring>{L"B.png", L"d.png"}));
  EXPECT_EQ(d.removed, (std::vector<std::wstring>{L"a.png"}));
  const ShotWatchRules::NameDiff same = ShotWatchRules::DiffNames(known, known);
  EXPECT_TRUE(same.added.empty());
  EXPECT_TRUE(same.removed.empty());
}

std::vector<char> PngBytes(int w, int h) {
  const std::wstring dir = qvtest::NewTempDir(L"watchpng");
  const std::wstring path = dir + L"\\src.png";
  Capture::Image img;
  img.width = w;
  img.height = h;
  img.pixels.resize(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u);
  std::vector<char> bytes;
  if (!Capture::SavePng(img, path)) return bytes;
  UniqueHandle f(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!f) return bytes;
  bytes.resize(GetFileSize(f.get(), nullptr));
  DWORD got = 0;
  ReadFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  bytes.resize(got);
  return bytes;
}

bool WriteBytes(const std::wstring& path, const char* data, size_t n) {
  UniqueHandle f(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!f) return false;
  DWORD wrote = 0;
  return n == 0 || (WriteFile(f.get(), data, static_cast<DWORD>(n), &wrote, nullptr) && wrote == n);
}

class ShotWatchRun : public popuptest::UiSuite {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    SetNotchMainWindow(ShellMainWindow());  // where the watch posts
    dir = qvtest::NewTempDir(L"shotwatch");
    ASSERT_FALSE(dir.empty());
    png = PngBytes(40, 30);
    ASSERT_FALSE(png.empty());
    seen = std::make_shared<std::vector<std::wstring>>();
    thumbs = std::make_shared<int>(0);
    auto s = seen;
    auto t = thumbs;
    watch.callback = [s, t](const std::wstring& path, std::shared_ptr<ToastImage> thumb) {
      s->push_back(path);
      if (thumb && thumb->width == 96) ++*t;
    };
  }
  void TearDown() override {
    watch.Stop();
    popuptest::DrainPosted();
    SetNotchMainWindow(nullptr);
    CoUninitialize();
  }

  std::wstring In(const std::wstring& name) const { return dir + L"\\" + name; }
  bool Put(const std::wstring& name) { return WriteBytes(In(name), png.data(), png.size()); }
  int Count(const std::wstring& name) const {
    int n = 0;
    for (const std::wstring& p : *seen) n += p == In(name);
    return n;
  }
  bool AwaitAnnounced(const std::wstring& name) {
    return popuptest::PumpUntil([&] { return Count(name) > 0; }, 15000);
  }
  // Waits until the watch answers: writes ready files (sorted after every
  // name the tests use) until one is announced, then forgets them.
  bool Primed() {
    int n = 0;
    ULONGLONG next = 0;
    const bool ok = popuptest::PumpUntil(
        [&] {
          for (const std::wstring& p : *seen)
            if (p.find(L"\\zz-ready") != std::wstring::npos) return true;
          if (GetTickCount64() >= next) {
            Put(L"zz-ready " + std::to_wstring(++n) + L".png");
            next = GetTickCount64() + 1000;
          }
          return false;
        },
        qvtest::kStartMs);
    // A later ready file may still be on its way: a marker sorted after
    // them all decides them before the record is emptied.
    const bool settled = ok && Settled(L"zz-ready~" + std::to_wstring(++primings) + L".png");
    seen->clear();
    *thumbs = 0;
    return settled;
  }
  // Everything written before it has been decided once a later-sorted
  // marker is announced: the watch takes names one after another in order.
  bool Settled(const std::wstring& marker) {
    if (!Put(marker) || !AwaitAnnounced(marker)) return false;
    return popuptest::DrainPosted();
  }

  ShotWatch watch;
  int primings = 0;  // names each priming's closing marker anew
  std::wstring dir;
  std::vector<char> png;
  std::shared_ptr<std::vector<std::wstring>> seen;
  std::shared_ptr<int> thumbs;
};

TEST_F(ShotWatchRun, AnnouncesNewImagesOnlyWithTheirThumbnails) {
  ASSERT_TRUE(Put(L"present.png"));
  ASSERT_TRUE(CreateDirectoryW(In(L"folder.png").c_str(), nullptr));
  watch.Start(dir);
  ASSERT_TRUE(Primed());
  struct Case {
    const wchar_t* name;
    bool announced;
  };
  const Case cases[] = {
      {L"Foo.PNG", true},
      {L"b.Jpg", true},
      {L"c.webp", false},
      {L"Captura de \u00e1rea x.png", false},
      {L"Captura larga y.png", false},
      {L"shot_editada.png", false},
      {L"d.gif", true},
  };
  for (const Case& c : cases) ASSERT_TRUE(Put(c.name));
  ASSERT_TRUE(Settled(L"zz-marker.png"));
  int expectAnnounced = 1;  // the marker
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name));
    EXPECT_EQ(Count(c.name), c.announced ? 1 : 0);
    expectAnnounced += c.announced;
  }
  EXPECT_EQ(Count(L"present.png"), 0);
  EXPECT_EQ(static_cast<int>(seen->size()), expectAnnounced);
  EXPECT_EQ(*thumbs, expectAnnounced);
}

TEST_F(ShotWatchRun, AFileWrittenInTwoPartsIsAnnouncedOnceAndAnEmptyOneNever) {
  watch.Start(dir);
  ASSERT_TRUE(Primed());
  ASSERT_TRUE(WriteBytes(In(L"empty.png"), nullptr, 0));
  {
    UniqueHandle f(CreateFileW(In(L"parts.png").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(f);
    DWORD wrote = 0;
    const DWORD half = static_cast<DWORD>(png.size() / 2);
    ASSERT_TRUE(WriteFile(f.get(), png.data(), half, &wrote, nullptr));
    FlushFileBuffers(f.get());
    Sleep(100);  // the gap between the copy's two writes
    ASSERT_TRUE(WriteFile(f.get(), png.data() + half, static_cast<DWORD>(png.size()) - half, &wrote, nullptr));
  }
  ASSERT_TRUE(Settled(L"zz-marker.png"));
  EXPECT_EQ(Count(L"parts.png"), 1);
  EXPECT_EQ(Count(L"empty.png"), 0);
  EXPECT_EQ(*thumbs, 2);  // the whole picture was read: parts and marker
}

TEST_F(ShotWatchRun, RenamedAndRecreatedFilesAreAnnouncedAgain) {
  ASSERT_TRUE(Put(L"before.png"));
  watch.Start(dir);
  ASSERT_TRUE(Primed());
  ASSERT_TRUE(MoveFileW(In(L"before.png").c_str(), In(L"after.png").c_str()));
  ASSERT_TRUE(AwaitAnnounced(L"after.png"));
  ASSERT_TRUE(DeleteFileW(In(L"after.png").c_str()));
  ASSERT_TRUE(Settled(L"zz-marker 1.png"));  // the removal has been seen
  ASSERT_TRUE(Put(L"after.png"));
  ASSERT_TRUE(popuptest::PumpUntil([&] { return Count(L"after.png") == 2; }, 15000));
  ASSERT_TRUE(Settled(L"zz-marker 2.png"));
  EXPECT_EQ(Count(L"after.png"), 2);
  EXPECT_EQ(Count(L"before.png"), 0);
}

TEST_F(ShotWatchRun, ASecondStartChangesNothing) {
  const std::wstring other = qvtest::NewTempDir(L"shotwatch-other");
  watch.Start(dir);
  watch.Start(dir);
  watch.Start(other);
  ASSERT_TRUE(Primed());
  ASSERT_TRUE(WriteBytes(other + L"\\elsewhere.png", png.data(), png.size()));
  ASSERT_TRUE(Put(L"once.png"));
  ASSERT_TRUE(Settled(L"zz-marker.png"));
  EXPECT_EQ(Count(L"once.png"), 1);
  for (const std::wstring& p : *seen) EXPECT_EQ(p.find(L"elsewhere"), std::wstring::npos);
}

TEST_F(ShotWatchRun, StopGivesUpOnPendingFilesAndALaterStartWatchesAfresh) {
  watch.Start(dir);
  ASSERT_TRUE(Primed());
  // "a" is announced first; the empty ones after it keep the thread busy for
  // 12 rounds of 200 ms each.
  for (const wchar_t* name : {L"b1.png", L"b2.png", L"b3.png"}) ASSERT_TRUE(WriteBytes(In(name), nullptr, 0));
  ASSERT_TRUE(Put(L"a.png"));
  ASSERT_TRUE(AwaitAnnounced(L"a.png"));
  const ULONGLONG start = GetTickCount64();
  watch.Stop();
  const ULONGLONG took = GetTickCount64() - start;
  EXPECT_LT(took, 4500u) << "Stop waits 3 s at most";
  // The old thread may still be polling "b2" or "b3"; it owns what it uses.
  seen->clear();
  watch.Start(dir);
  ASSERT_TRUE(Primed());
  ASSERT_TRUE(Settled(L"zz-marker.png"));
  EXPECT_EQ(Count(L"a.png"), 0);  // known to the new watch from its start
  EXPECT_EQ(Count(L"zz-marker.png"), 1);
}

TEST_F(ShotWatchRun, StopWithoutStartAndTwiceIsHarmless) {
  watch.Stop();
  watch.Start(dir);
  watch.Stop();
  watch.Stop();
  watch.Start(dir);
  ASSERT_TRUE(Primed());
}

}  // namespace
