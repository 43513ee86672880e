// The microphone and camera watch on the test prefix's own consent store:
// which records count as in use, and the reports the watch posts as the
// store changes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "base/util.h"
#include "notch/app/privacy_watch.h"
#include "support/desktop_support.h"

namespace {

const std::wstring kStore = L"Software\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\";

void SetQword(const std::wstring& key, const wchar_t* name, ULONGLONG v) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(k, name, 0, REG_QWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
  RegCloseKey(k);
}
void SetDword(const std::wstring& key, const wchar_t* name, DWORD v) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
  RegCloseKey(k);
}
void MakeKey(const std::wstring& key) {
  HKEY k = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr);
  if (k) RegCloseKey(k);
}
// A program using (stop 0) or done with (stop 1) a capability.
void App(const std::wstring& capability, const std::wstring& sub, bool inUse) {
  std::wstring key = kStore + capability + L"\\" + sub;
  SetQword(key, L"LastUsedTimeStart", 1);
  SetQword(key, L"LastUsedTimeStop", inUse ? 0 : 2);
}
void ClearStore() {
  RegDeleteTreeW(HKEY_CURRENT_USER, (kStore + L"microphone").c_str());
  RegDeleteTreeW(HKEY_CURRENT_USER, (kStore + L"webcam").c_str());
}

LRESULT CALLBACK UiProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kMsgRunClosure && RunPostedClosure(lParam)) return 0;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class Privacy : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearStore();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = UiProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"PrivacyTest.Ui";
    RegisterClassExW(&wc);
    ui = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    previousMain = NotchMainWindow();
    SetNotchMainWindow(ui);
    watch.onChange = [this](bool mic, bool cam) { reports.emplace_back(mic, cam); };
  }
  void TearDown() override {
    watch.Stop();
    // Runs what the watch posted before it stopped: a closure posted last
    // marks the end.
    bool drained = false;
    PostToUi([&drained] { drained = true; });
    desk::PumpUntil([&] { return drained; }, qvtest::Deadline(5000));
    SetNotchMainWindow(previousMain);
    DestroyWindow(ui);
    ClearStore();
  }
  bool WaitReport(std::pair<bool, bool> want, size_t count) {
    return desk::PumpUntil([&] { return reports.size() >= count && reports.back() == want; },
                           qvtest::Deadline(10000));
  }

  HWND ui = nullptr;
  HWND previousMain = nullptr;
  PrivacyWatch watch;
  std::vector<std::pair<bool, bool>> reports;
};

TEST_F(Privacy, WhichRecordsCountAsInUse) {
  EXPECT_FALSE(CapabilityInUse(L"microphone"));  // no key at all
  MakeKey(kStore + L"microphone");
  EXPECT_FALSE(CapabilityInUse(L"microphone"));

  std::wstring np = kStore + L"microphone\\NonPackaged\\";
  SetDword(np + L"C:#d#dword.exe", L"LastUsedTimeStart", 1);
  SetQword(np + L"C:#d#dword.exe", L"LastUsedTimeStop", 0);
  SetQword(np + L"C:#n#nostop.exe", L"LastUsedTimeStart", 1);
  SetQword(np + L"C:#z#zero.exe", L"LastUsedTimeStart", 0);
  SetQword(np + L"C:#z#zero.exe", L"LastUsedTimeStop", 0);
  App(L"microphone", L"NonPackaged\\C:#a#done.exe", false);
  EXPECT_FALSE(CapabilityInUse(L"microphone"));
  App(L"microphone", L"NonPackaged\\C:#b#rec.exe", true);  // the second program in use
  EXPECT_TRUE(CapabilityInUse(L"microphone"));
  EXPECT_FALSE(CapabilityInUse(L"webcam"));

  // A packaged app directly below the capability, and "NonPackaged" in any case.
  App(L"webcam", L"Microsoft.WindowsCamera_8wekyb3d8bbwe", true);
  EXPECT_TRUE(CapabilityInUse(L"webcam"));
  RegDeleteTreeW(HKEY_CURRENT_USER, (kStore + L"webcam").c_str());
  App(L"webcam", L"nonpackaged\\C:#c#cam.exe", true);
  EXPECT_TRUE(CapabilityInUse(L"webcam"));
}

TEST_F(Privacy, ReportsFollowTheStore) {
  MakeKey(kStore + L"microphone");
  MakeKey(kStore + L"webcam");
  watch.Start();
  ASSERT_TRUE(WaitReport({false, false}, 1));
  desk::PumpUntil([] { return false; }, qvtest::Deadline(300));
  EXPECT_EQ(reports.size(), 1u);  // one report even when nothing is in use

  App(L"microphone", L"NonPackaged\\C:#x#rec.exe", true);
  ASSERT_TRUE(WaitReport({true, false}, 2));
  App(L"microphone", L"NonPackaged\\C:#x#rec.exe", false);
  ASSERT_TRUE(WaitReport({false, false}, 3));

  App(L"webcam", L"NonPackaged\\C:#p#one.exe", true);
  App(L"webcam", L"NonPackaged\\C:#p#two.exe", true);
  ASSERT_TRUE(WaitReport({false, true}, 4));
  App(L"webcam", L"NonPackaged\\C:#p#one.exe", false);
  desk::PumpUntil([] { return false; }, qvtest::Deadline(600));
  EXPECT_EQ(reports.back(), std::make_pair(false, true));
  App(L"webcam", L"NonPackaged\\C:#p#two.exe", false);
  ASSERT_TRUE(WaitReport({false, false}, 5));

  watch.Stop();
  EXPECT_FALSE(watch.Running());
  size_t n = reports.size();
  App(L"microphone", L"NonPackaged\\C:#x#rec.exe", true);
  desk::PumpUntil([] { return false; }, qvtest::Deadline(500));
  EXPECT_EQ(reports.size(), n);
}

TEST_F(Privacy, AKeyCreatedAfterTheStartIsPickedUp) {
  watch.retryMs = 200;
  watch.Start();
  ASSERT_TRUE(WaitReport({false, false}, 1));
  App(L"microphone", L"NonPackaged\\C:#x#rec.exe", true);
  ASSERT_TRUE(WaitReport({true, false}, 2));
  EXPECT_EQ(watch.Requests(0), 1);
  // Now watched: the next change comes by notification. The look for the
  // missing webcam key goes on every 200 ms but reads nothing else, so
  // only the microphone key's notification can bring this report.
  App(L"microphone", L"NonPackaged\\C:#x#rec.exe", false);
  ASSERT_TRUE(WaitReport({false, false}, 3));
  EXPECT_GE(watch.Requests(0), 2) << "the fired request was made again";
  EXPECT_EQ(watch.Requests(1), 0) << "no key, no request";
}

// A request stays pending until its key changes: the microphone's changes
// make the microphone key ask again, never the webcam key, whose first
// request still waits.
TEST_F(Privacy, EachKeyAsksOnceUntilItsOwnChangeFires) {
  MakeKey(kStore + L"microphone");
  MakeKey(kStore + L"webcam");
  watch.Start();
  ASSERT_TRUE(WaitReport({false, false}, 1));
  EXPECT_EQ(watch.Requests(0), 1);
  EXPECT_EQ(watch.Requests(1), 1);
  for (int i = 0; i < 4; ++i) {
    bool inUse = i % 2 == 0;
    App(L"microphone", L"NonPackaged\\C:#x#rec.exe", inUse);
    ASSERT_TRUE(WaitReport({inUse, false}, static_cast<size_t>(i) + 2));
  }
  EXPECT_GE(watch.Requests(0), 5);
  EXPECT_EQ(watch.Requests(1), 1) << "the webcam key's request is still pending";
  App(L"webcam", L"NonPackaged\\C:#c#cam.exe", true);
  ASSERT_TRUE(WaitReport({false, true}, 6));
  EXPECT_EQ(watch.Requests(1), 2);
}

}  // namespace
