// The clipboard history's rules on plain values: what a clipboard snapshot
// records, the list rules and the display text of files.
#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "notch/shelf/clipboard_history.h"
#include "notch/shelf/data_exchange.h"

namespace {

// Hand-built values go straight into the rules, with no clipboard, window or clock, so the tests
// can run in any order. DecideClip turns a snapshot into an entry or refuses it; ClipInsert puts
// an entry at the front of a list, merges equal content and keeps the list within five images and
// twenty entries. Kind 0 is text, 1 an image and 2 files. Small builders make the images, flag
// values and entries, and a negative image height stands for top-down rows.
std::vector<uint8_t> Dib32(int w, int h) {
  std::vector<uint32_t> px(size_t(w) * std::abs(h), 0xFF336699u);
  std::vector<uint8_t> d = BgraToDib(px.data(), w, std::abs(h));
  if (h < 0) reinterpret_cast<BITMAPINFOHEADER*>(d.data())->biHeight = h;
  return d;
}

std::vector<uint8_t> Dword(DWORD v) {
  std::vector<uint8_t> b(4);
  memcpy(b.data(), &v, 4);
  return b;
}

TEST(ClipRules, WhatASnapshotRecords) {
  struct Case {
    const char* what;
    ClipSnapshot snap;
    bool recorded;
    // Compared only when the snapshot is recorded; the 0 in refused cases means nothing.
    int kind;
  };
  auto text = [](const wchar_t* t) {
    ClipSnapshot s;
    s.hasText = true;
    s.text = t;
    return s;
  };
  auto withDib = [](ClipSnapshot s, std::vector<uint8_t> dib) {
    s.hasDib = true;
    s.dib = std::move(dib);
    return s;
  };
  ClipSnapshot excluded = text(L"secreto");
  excluded.excluded = true;
  ClipSnapshot include0 = text(L"secreto");
  include0.hasCanInclude = true;
  include0.canInclude = Dword(0);
  ClipSnapshot include1 = include0;
  include1.canInclude = Dword(1);
  ClipSnapshot includeShort = include0;
  // One byte cannot hold the DWORD, so its 0 is not taken as a refusal and the text is recorded.
  includeShort.canInclude = {0};
  // Holds text, an image and files at once, to show that files win over both.
  ClipSnapshot all = withDib(text(L"texto"), Dib32(2, 2));
  all.files = {L"C:\\a.txt"};
  std::vector<uint8_t> truncated = Dib32(4, 4);
  // One byte short of what the header promises.
  truncated.resize(truncated.size() - 1);
  std::vector<uint8_t> tooBig(kClipMaxDibBytes + 1, 0);
  // A genuine 1 x 1 header goes in front, so that the length, one byte over the limit, is the only
  // reason to refuse it.
  memcpy(tooBig.data(), Dib32(1, 1).data(), 40);
  // Limits are tried from close by: 100000 characters pass and 100001 do not, and 39 bytes is one
  // short of a BITMAPINFOHEADER.
  Case cases[] = {
      {"excluded", excluded, false, 0},
      {"CanInclude 0", include0, false, 0},
      {"CanInclude 1", include1, true, 0},
      {"CanInclude shorter than a DWORD", includeShort, true, 0},
      {"files first", all, true, 2},
      {"text before image", withDib(text(L"texto"), Dib32(2, 2)), true, 0},
      {"blank text falls through to the image", withDib(text(L" \r\n\t "), Dib32(2, 2)), true, 1},
      {"blank text alone", text(L" \r\n "), false, 0},
      {"empty text", text(L""), false, 0},
      {"text of 100000", text(std::wstring(100000, L'x').c_str()), true, 0},
      {"text of 100001", text(std::wstring(100001, L'x').c_str()), false, 0},
      {"truncated image", withDib(ClipSnapshot{}, truncated), false, 0},
      {"image of 39 bytes", withDib(ClipSnapshot{}, std::vector<uint8_t>(39, 0)), false, 0},
      {"image over 24 MiB", withDib(ClipSnapshot{}, tooBig), false, 0},
      {"nothing", ClipSnapshot{}, false, 0},
  };
  for (const Case& c : cases) {
    ClipEntry e;
    EXPECT_EQ(DecideClip(c.snap, e), c.recorded) << c.what;
    if (c.recorded) {
      EXPECT_EQ(e.kind, c.kind) << c.what;
    }
  }
}

TEST(ClipRules, TopDownAndBottomUpReportTheSamePositiveHeight) {
  for (int h : {3, -3}) {
    ClipSnapshot s;
    s.hasDib = true;
    s.dib = Dib32(5, h);
    ClipEntry e;
    ASSERT_TRUE(DecideClip(s, e)) << h;
    EXPECT_EQ(e.width, 5);
    EXPECT_EQ(e.height, 3);
    // The bytes are kept as they came, so a height of -3 stays in the header while the entry
    // reports 3.
    EXPECT_EQ(e.dib, s.dib);
  }
}

TEST(ClipRules, FilesKeepTheFirstFiftyAndNameThemOnce) {
  ClipSnapshot s;
  for (int i = 0; i < 120; ++i) s.files.push_back(i == 0 ? L"C:\\dir\\a.txt" : L"C:\\dir\\f" + std::to_wstring(i));
  ClipEntry e;
  ASSERT_TRUE(DecideClip(s, e));
  EXPECT_EQ(e.files.size(), 50u);
  EXPECT_EQ(e.text, L"a.txt y 49 más");
  // A forward slash also ends the folder part, and a name without any separator is used whole.
  EXPECT_EQ(ClipFilesText({L"C:/x/b.png"}), L"b.png");
  EXPECT_EQ(ClipFilesText({L"plain", L"C:\\y"}), L"plain y 1 más");
}

ClipEntry Entry(int kind, const std::wstring& text, uint8_t dibByte = 0) {
  ClipEntry e;
  e.kind = kind;
  e.text = text;
  // Images made here differ only in this byte, so equal bytes give equal images for ClipInsert to
  // merge.
  if (kind == 1) e.dib.assign(44, dibByte);
  if (kind == 2) e.files = {text};
  return e;
}

TEST(ClipRules, TheSameContentMovesToTheFront) {
  std::vector<ClipEntry> list;
  ClipInsert(list, Entry(0, L"uno"));
  ClipInsert(list, Entry(0, L"dos"));
  ClipInsert(list, Entry(2, L"uno"));  // files named like the text are another entry
  ClipInsert(list, Entry(1, L"", 7));
  // Before this the list is image, files "uno", "dos", text "uno". The text moves from last to
  // first, giving text "uno", image, files "uno", "dos", still four entries.
  ClipInsert(list, Entry(0, L"uno"));
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].text, L"uno");
  EXPECT_EQ(list[0].kind, 0);
  EXPECT_EQ(list[1].kind, 1);
  EXPECT_EQ(list[3].text, L"dos");
  ClipInsert(list, Entry(1, L"", 7));  // byte-equal image
  EXPECT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].kind, 1);
}

TEST(ClipRules, ASixthImageDropsTheOldestImageAndTwentyIsTheCut) {
  std::vector<ClipEntry> list;
  for (uint8_t i = 1; i <= 5; ++i) {
    ClipInsert(list, Entry(1, L"", i));
    ClipInsert(list, Entry(0, L"t" + std::to_wstring(i)));
  }
  ASSERT_EQ(list.size(), 10u);
  // The list runs from t5 and image 5 down to t1 and image 1. The sixth image pushes out image 1,
  // so the size stays at ten.
  ClipInsert(list, Entry(1, L"", 6));
  ASSERT_EQ(list.size(), 10u);
  size_t images = 0;
  for (const ClipEntry& e : list)
    if (e.kind == 1) {
      ++images;
      EXPECT_NE(e.dib[0], 1) << "the oldest image stays";
    }
  EXPECT_EQ(images, 5u);
  for (int i = 0; i < 30; ++i) ClipInsert(list, Entry(0, L"x" + std::to_wstring(i)));
  ASSERT_EQ(list.size(), 20u);
  // Thirty texts against a limit of twenty leave x29 down to x10; everything older has dropped off
  // the end.
  EXPECT_EQ(list[0].text, L"x29");
}

TEST(ClipRules, EntriesMoveTheirState) {
  ClipEntry a = Entry(1, L"", 3);
  a.width = 4;
  a.height = 5;
  a.time = 2.5;
  a.thumb = std::make_shared<ToastImage>();
  ClipEntry b(std::move(a));
  EXPECT_EQ(b.dib.size(), 44u);
  EXPECT_EQ(b.width, 4);
  EXPECT_EQ(b.height, 5);
  EXPECT_EQ(b.time, 2.5);
  EXPECT_TRUE(b.thumb);
  // A moved-from entry gives up its thumbnail and, below, its bytes; an entry that copied instead
  // would fail here.
  EXPECT_FALSE(a.thumb);
  ClipEntry c;
  c = std::move(b);
  EXPECT_EQ(c.dib.size(), 44u);
  EXPECT_TRUE(b.dib.empty());
}

}  // namespace
