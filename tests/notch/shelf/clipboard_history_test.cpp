// The clipboard history under Wine with a hidden listener window in this
// process: what copies record, the exclusion marks, restoring, and opening a
// clipboard another process holds.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/util.h"
#include "notch/shelf/clipboard_history.h"
#include "notch/shelf/drop_files_block.h"
#include "notch/shelf/data_exchange.h"
#include "support/desktop_support.h"
#include "support/test_support.h"

namespace {

// Each test puts something on the real clipboard and then looks at the history's entries, newest
// first. Windows posts WM_CLIPBOARDUPDATE to the hidden listener, whose procedure counts it and
// passes it to the fixture's history. The message is handled only while the test pumps, so a wait
// compares the count with a value taken before the copy. The two globals are there because a
// window procedure cannot see the fixture. Tests share the process and the clipboard, so one that
// restores an entry has to let the quiet time run out before it ends.
ClipboardHistory* g_history = nullptr;
int g_updates = 0;

LRESULT CALLBACK ListenerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLIPBOARDUPDATE) {
    // Counted before the history acts, but within the same dispatch: a pumping test that sees the
    // new count also sees what the history made of the update.
    ++g_updates;
    if (g_history) g_history->OnClipboardUpdate();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

using Blocks = std::vector<std::pair<UINT, std::vector<uint8_t>>>;

std::vector<uint8_t> Bytes(const std::wstring& t) {
  // CF_UNICODETEXT ends in a NUL, so one more character is counted: "hola" takes 5 * 2 = 10 bytes.
  std::vector<uint8_t> b((t.size() + 1) * sizeof(wchar_t));
  memcpy(b.data(), t.c_str(), b.size());
  return b;
}

std::vector<uint8_t> Dib32(int w, int h) {
  std::vector<uint32_t> px(size_t(w) * std::abs(h), 0xFF336699u);
  std::vector<uint8_t> d = BgraToDib(px.data(), w, std::abs(h));
  // A negative biHeight marks a top-down image. Only the header changes: -100 still has 100 rows
  // of pixels, and as they share one colour their order does not matter.
  if (h < 0) reinterpret_cast<BITMAPINFOHEADER*>(d.data())->biHeight = h;
  return d;
}

class ClipHistory : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ListenerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ClipHistoryTest.Listener";
    // From the second test on this fails because the class is still registered; the window is then
    // made from the first registration.
    RegisterClassExW(&wc);
    listener = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance,
                               nullptr);
    // The main window is process-wide, so the earlier one is kept for TearDown to put back. With
    // the listener in its place, a restore should leave the listener as clipboard owner, which a
    // test below checks.
    previousMain = NotchMainWindow();
    SetNotchMainWindow(listener);
    // Set before Start, so that the first update already finds the history.
    g_history = &history;
    history.onChanged = [this] { ++changes; };
    history.Start(listener);
    ASSERT_TRUE(history.listening);
    dir = qvtest::NewTempDir(L"clip");
  }
  void TearDown() override {
    // Stops while the window still exists and clears the pointer before the window goes, so no
    // late message reaches a history about to be destroyed.
    history.Stop(listener);
    g_history = nullptr;
    SetNotchMainWindow(previousMain);
    DestroyWindow(listener);
    qvtest::RemoveTree(dir);
    OleUninitialize();
  }
  // Puts the blocks on the clipboard and waits for the listener to hear it.
  void Put(const Blocks& blocks) {
    // Taken before the clipboard is touched; taken later, it could already include the update
    // being waited for.
    int before = g_updates;
    ASSERT_TRUE(OpenClipboard(listener));
    // Emptying makes the listener the owner, which SetClipboardData needs. The system then owns
    // each block it accepts, so nothing is freed here.
    EmptyClipboard();
    for (const auto& [format, bytes] : blocks) SetClipboardData(format, MakeClipboardGlobal(bytes.data(), bytes.size()));
    CloseClipboard();
    ASSERT_TRUE(desk::PumpUntil([&] { return g_updates > before; }, qvtest::Deadline(5000)));
  }
  void PutText(const std::wstring& t) { Put({{CF_UNICODETEXT, Bytes(t)}}); }
  std::wstring ClipboardText() {
    std::wstring out;
    // A clipboard that cannot be opened gives a visible marker, while one without text gives an
    // empty string.
    if (!OpenClipboard(nullptr)) return L"<closed>";
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
      out = static_cast<const wchar_t*>(GlobalLock(h));
      GlobalUnlock(h);
    }
    CloseClipboard();
    return out;
  }

  ClipboardHistory history;
  HWND listener = nullptr;
  HWND previousMain = nullptr;
  int changes = 0;
  std::wstring dir;
};

TEST_F(ClipHistory, TextsFromAnotherProgramAndTheExclusionMarks) {
  std::wstring qv = qvtest::BinDir() + L"\\qvtools.exe";
  int before = g_updates;
  ASSERT_EQ(qvtest::Run(qv, L"clip-copy hola"), 0);
  ASSERT_TRUE(
      desk::PumpUntil([&] { return g_updates > before && !history.entries.empty(); }, qvtest::Deadline(5000)));
  before = g_updates;
  ASSERT_EQ(qvtest::Run(qv, L"clip-copy secreto excluded"), 0);
  // Waits for the count alone, since the excluded copy must add no entry to wait for. Once its
  // update has been handled, an unchanged size means it was refused.
  ASSERT_TRUE(desk::PumpUntil([&] { return g_updates > before; }, qvtest::Deadline(5000)));
  ASSERT_EQ(history.entries.size(), 1u);
  EXPECT_EQ(history.entries[0].text, L"hola");

  UINT exclude = RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing");
  UINT include = RegisterClipboardFormatW(L"CanIncludeInClipboardHistory");
  // A single zero byte shows that the mere presence of this format excludes the copy.
  Put({{exclude, {0}}, {CF_UNICODETEXT, Bytes(L"marcado")}});
  DWORD zero = 0, one = 1;
  std::vector<uint8_t> z(4), o(4);
  memcpy(z.data(), &zero, 4);
  memcpy(o.data(), &one, 4);
  // For this format the value decides: 0 keeps the text out, and 1 below lets it in.
  Put({{include, z}, {CF_UNICODETEXT, Bytes(L"no incluir")}});
  ASSERT_EQ(history.entries.size(), 1u);
  Put({{include, o}, {CF_UNICODETEXT, Bytes(L"incluir")}});
  ASSERT_EQ(history.entries.size(), 2u);
  EXPECT_EQ(history.entries[0].text, L"incluir");
}

TEST_F(ClipHistory, AHundredAndTwentyFilesRecordFifty) {
  std::vector<std::wstring> files;
  // None of these files is created, so the entry rests on the paths in the block alone.
  for (int i = 0; i < 120; ++i) files.push_back(dir + (i == 0 ? L"\\a.txt" : L"\\f" + std::to_wstring(i) + L".txt"));
  Put({{CF_HDROP, DropFilesBytes(files)}});
  ASSERT_EQ(history.entries.size(), 1u);
  const ClipEntry& e = history.entries[0];
  EXPECT_EQ(e.kind, 2);
  ASSERT_EQ(e.files.size(), 50u);
  EXPECT_EQ(e.files[49], files[49]);
  // The count covers the files kept, not those offered: 50 less the one named is 49, not 119.
  EXPECT_EQ(e.text, L"a.txt y 49 más");
}

// Another program's CF_HDROP whose names do not end inside the block, or
// whose pFiles points past it, records no files: the text beside it wins.
TEST_F(ClipHistory, ForgedFileListsRecordNoFiles) {
  // pFiles is the offset of the names from the start of the block, and 20, the size of DROPFILES,
  // puts them right after the header. The names go in as given, so a list has its closing NULs
  // only if the caller wrote them.
  auto forged = [](DWORD pFiles, const std::wstring& names) {
    return shelftest::DropFilesBlock(pFiles, true, shelftest::WideBytes(names));
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
  } cases[] = {
      {"no end at all", forged(20, dir + L"\\a.txt" + std::wstring(2000, L'x'))},
      {"one name, no end of list", forged(20, std::wstring(dir + L"\\a.txt") + L'\0' + dir + L"\\b.txt")},
      {"pFiles far past the block", forged(0x7FFFFFF0, std::wstring(L"C:\\a\0\0", 6))},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A new text for each case, so that an entry left by the case before cannot pass for this one.
    std::wstring text = L"texto " + std::to_wstring(n++);
    Put({{CF_HDROP, c.block}, {CF_UNICODETEXT, Bytes(text)}});
    ASSERT_FALSE(history.entries.empty()) << c.what;
    EXPECT_EQ(history.entries[0].kind, 0) << c.what;
    EXPECT_EQ(history.entries[0].text, text) << c.what;
  }
  EXPECT_EQ(history.entries.size(), 3u);
}

TEST_F(ClipHistory, ImagesTopDownAndBottomUpAndATruncatedOne) {
  Put({{CF_DIB, Dib32(200, 100)}});
  Put({{CF_DIB, Dib32(200, -100)}});
  // Two entries and not one, because the sign of the height makes their bytes differ.
  ASSERT_EQ(history.entries.size(), 2u);
  for (const ClipEntry& e : history.entries) {
    EXPECT_EQ(e.kind, 1);
    EXPECT_EQ(e.width, 200);
    EXPECT_EQ(e.height, 100);
    ASSERT_TRUE(e.thumb);
    EXPECT_EQ(e.thumb->width, 96);
    EXPECT_EQ(e.thumb->height, 96);
  }
  std::vector<uint8_t> cut = Dib32(64, 64);
  // The header still promises 64 rows, but half of the bytes are gone.
  cut.resize(cut.size() / 2);
  Put({{CF_DIB, cut}});
  EXPECT_EQ(history.entries.size(), 2u);
  // A blank text with an image beside it records the image.
  Put({{CF_UNICODETEXT, Bytes(L" \r\n")}, {CF_DIB, Dib32(3, 3)}});
  ASSERT_EQ(history.entries.size(), 3u);
  EXPECT_EQ(history.entries[0].width, 3);
}

// The clipboard history ignores updates for 0.8 s after a restore (a rule of
// the product, on the clock): pumps until that time has passed since one.
void PastTheQuietTime(double restoredAt) {
  // The extra 0.1 s keeps clear of the limit: after a restore at 12.0 the wait lasts until 12.9.
  desk::PumpUntil([&] { return NowSeconds() >= restoredAt + 0.9; }, qvtest::StartDeadline());
}

TEST_F(ClipHistory, RestorePutsTheEntryBackWithoutASecondOne) {
  PutText(L"uno");
  PutText(L"dos");
  ASSERT_EQ(history.entries.size(), 2u);
  int before = g_updates;
  // Newest first, "dos" is entry 0 and "uno" entry 1; the restore moves "uno" to the front.
  ASSERT_TRUE(history.Restore(1));
  double restoredAt = NowSeconds();
  EXPECT_EQ(ClipboardText(), L"uno");
  EXPECT_EQ(GetClipboardOwner(), listener);
  // Gives the restore's own update time to arrive, so that the size below shows it added nothing.
  desk::PumpUntil([&] { return g_updates > before; }, qvtest::Deadline(2000));
  ASSERT_EQ(history.entries.size(), 2u);
  EXPECT_EQ(history.entries[0].text, L"uno");
  EXPECT_EQ(history.entries[1].text, L"dos");
  EXPECT_FALSE(history.Restore(5));

  // Files come back as one DROPFILES block.
  std::vector<std::wstring> files = {dir + L"\\x.txt", dir + L"\\y.txt"};
  PastTheQuietTime(restoredAt);
  Put({{CF_HDROP, DropFilesBytes(files)}});
  ASSERT_EQ(history.entries.size(), 3u);
  // The list is now files, "uno", "dos". The first call makes it "uno", files, "dos"; the second
  // brings the files back to the front and onto the clipboard.
  ASSERT_TRUE(history.Restore(1));              // "uno" again
  ASSERT_TRUE(history.Restore(1));              // the files
  restoredAt = NowSeconds();
  ASSERT_TRUE(OpenClipboard(nullptr));
  std::vector<uint8_t> block;
  if (HANDLE h = GetClipboardData(CF_HDROP)) {
    const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(h));
    block.assign(p, p + GlobalSize(h));
    GlobalUnlock(h);
  }
  CloseClipboard();
  // GlobalSize may report more than was asked for, so only the leading bytes are compared.
  ASSERT_GE(block.size(), DropFilesBytes(files).size());
  EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + DropFilesBytes(files).size()), DropFilesBytes(files));

  int seen = changes;
  history.Remove(0);
  EXPECT_EQ(changes, seen + 1);
  history.Clear();
  EXPECT_TRUE(history.entries.empty());
  // The quiet time after a restore is process-wide: let it pass for the
  // tests that follow.
  PastTheQuietTime(restoredAt);
}

TEST_F(ClipHistory, StopForgetsEverything) {
  PutText(L"algo");
  ASSERT_EQ(history.entries.size(), 1u);
  // TearDown calls Stop again on the same window, so a second call has to do no harm.
  history.Stop(listener);
  EXPECT_FALSE(history.listening);
  EXPECT_TRUE(history.entries.empty());
  history.OnClipboardUpdate();  // not listening: nothing
  EXPECT_TRUE(history.entries.empty());
}

TEST_F(ClipHistory, OpenClipboardRetryWaitsForAnotherProgram) {
  std::wstring ready = dir + L"\\ready";
  // The holder keeps the clipboard for Deadline(1500) after it says so: time
  // enough, however busy the machine, to see it and try while it holds.
  qvtest::Process holder = qvtest::Start(qvtest::BinDir() + L"\\qvtools.exe",
                                         L"clip-hold \"" + ready + L"\" " + std::to_wstring(qvtest::Deadline(1500)));
  // Its start (WaitFor scales its ms: this is StartDeadline()).
  ASSERT_TRUE(qvtest::WaitFor([&] { return qvtest::FileExists(ready); }, 30000));
  // Holds only if the retries give up before the holder lets go.
  EXPECT_FALSE(OpenClipboardRetry());
  // Once the holder has exited the clipboard is free, so the next attempt has to succeed.
  ASSERT_EQ(holder.Wait(10000), 0);
  ASSERT_TRUE(OpenClipboardRetry());
  CloseClipboard();
}

}  // namespace
