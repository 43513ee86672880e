// The input box under Wine: its size and place, its controls, and what real
// keys (SendInput) do to it: Enter, Ctrl+Enter, Esc, and a second box.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "base/util.h"
#include "support/popup_ui_env.h"
#include "ui/input_box.h"

namespace {

using popuptest::Pump;
using popuptest::PumpUntil;

// Drives a real input box with injected keys and window messages and checks what it answers. Keys,
// Press, CtrlPress and Type feed SendInput, which only queues input, so the tests pump messages
// until the expected state shows or five seconds pass. ShowBox opens a box whose callback stores
// its text in the fixture's answers. Tests that expect no answer first drain the posted work, so
// that a late one would still be caught.
void Keys(std::initializer_list<std::pair<WORD, bool>> keys) {
  std::vector<INPUT> in;
  for (auto [vk, up] : keys) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = vk;
    if (up) i.ki.dwFlags = KEYEVENTF_KEYUP;
    in.push_back(i);
  }
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

void Press(WORD vk) { Keys({{vk, false}, {vk, true}}); }
// Ctrl goes down first and up last, so both events of the key arrive while it is held.
void CtrlPress(WORD vk) { Keys({{VK_CONTROL, false}, {vk, false}, {vk, true}, {VK_CONTROL, true}}); }

// Sends each UTF-16 unit as a Unicode key event, which makes the text independent of the keyboard
// layout.
void Type(const std::wstring& text) {
  std::vector<INPUT> in;
  for (wchar_t c : text) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wScan = c;
    i.ki.dwFlags = KEYEVENTF_UNICODE;
    in.push_back(i);
    i.ki.dwFlags |= KEYEVENTF_KEYUP;
    in.push_back(i);
  }
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

// Holds at most 511 characters; longer text comes back cut.
std::wstring Text(HWND w) {
  wchar_t buf[512] = {};
  GetWindowTextW(w, buf, 512);
  return buf;
}

std::wstring ClassOf(HWND w) {
  wchar_t buf[64] = {};
  GetClassNameW(w, buf, 64);
  return buf;
}

// The callback captures the fixture, so TearDown closes the box and drains posted work before the
// fixture and its answers go away.
class InputBoxTest : public popuptest::UiSuite {
 protected:
  void SetUp() override { SetCursorPos(300, 300); }
  void TearDown() override {
    InputBox::Close();
    popuptest::DrainPosted();
  }
  // Shows a box whose answers land in answers; waits until its edit field
  // has the keyboard.
  HWND ShowBox(bool multiLine, const wchar_t* ok = L"Guardar") {
    InputBox::Show(L"Título", L"Escribe algo", multiLine, ok,
                   [this](const std::wstring& text) {
                     answers.push_back(text);
                     // Taken inside the callback, to show whether the box was already gone at that
                     // moment.
                     boxAtAnswer = InputBox::Window();
                   });
    HWND box = InputBox::Window();
    EXPECT_NE(box, nullptr);
    // Injected keys go to whichever window has the focus, so keys sent before this holds would
    // miss the box.
    EXPECT_TRUE(PumpUntil([&] { return GetFocus() == InputBox::Edit() && GetForegroundWindow() == box; },
                          5000));
    return box;
  }
  std::vector<std::wstring> answers;
  // Empty means that no callback ran; a stored null means that it ran with no box open.
  std::optional<HWND> boxAtAnswer;
};

TEST_F(InputBoxTest, SizePlaceStylesAndControls) {
  // The expected left edge depends on this width: (1920 - 480) / 2 = 720.
  ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  struct Row {
    bool multi;
    int height;
  } rows[] = {{false, 178}, {true, 270}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.multi ? "multi-line" : "single-line");
    HWND box = ShowBox(r.multi, L"Responder");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ClassOf(box), L"Notch.InputBox");
    EXPECT_EQ(Text(box), L"Título");
    RECT rc;
    GetWindowRect(box, &rc);
    EXPECT_EQ(rc.left, 720);
    EXPECT_EQ(rc.top, 80);
    EXPECT_EQ(rc.right - rc.left, 480);
    EXPECT_EQ(rc.bottom - rc.top, r.height);
    LONG ex = GetWindowLongW(box, GWL_EXSTYLE);
    EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(ex & WS_EX_TOPMOST);
    LONG style = GetWindowLongW(box, GWL_STYLE);
    // The mask has several bits, so it is compared as a whole; a plain nonzero test would pass
    // with one of them.
    EXPECT_EQ(style & (WS_POPUPWINDOW | WS_DLGFRAME), WS_POPUPWINDOW | WS_DLGFRAME);

    HWND edit = GetDlgItem(box, InputBox::kEditId);
    HWND ok = GetDlgItem(box, InputBox::kOkId);
    HWND cancel = GetDlgItem(box, InputBox::kCancelId);
    ASSERT_TRUE(edit && ok && cancel);
    EXPECT_EQ(edit, InputBox::Edit());
    EXPECT_EQ(Text(ok), L"Responder");
    EXPECT_EQ(Text(cancel), L"Cancelar");
    EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 20000);
    EXPECT_EQ((GetWindowLongW(edit, GWL_STYLE) & ES_MULTILINE) != 0, r.multi);
    // OK at the right margin, "Cancelar" 8 pixels to its left, both 14
    // pixels above the bottom.
    RECT client, okRc, cancelRc;
    GetClientRect(box, &client);
    GetWindowRect(ok, &okRc);
    GetWindowRect(cancel, &cancelRc);
    // Two points are the two corners of the RECT, moved from screen to client coordinates.
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&okRc), 2);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&cancelRc), 2);
    EXPECT_EQ(okRc.right, client.right - 14);
    EXPECT_EQ(okRc.bottom, client.bottom - 14);
    EXPECT_EQ(okRc.right - okRc.left, 104);
    EXPECT_EQ(cancelRc.right, okRc.left - 8);
    InputBox::Close();
    EXPECT_FALSE(IsWindow(box));
    EXPECT_EQ(InputBox::Window(), nullptr);
  }
}

TEST_F(InputBoxTest, EnterSubmitsTheTrimmedTextAfterTheBoxIsGone) {
  HWND box = ShowBox(false);
  ASSERT_NE(box, nullptr);
  Type(L"  hola  ");
  // Waits for the spaces to be in the field too, so the trimming seen below is the box's work and
  // not lost input.
  ASSERT_TRUE(PumpUntil([&] { return Text(InputBox::Edit()) == L"  hola  "; }, 5000));
  Press(VK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return !answers.empty(); }, 5000));
  EXPECT_EQ(answers, std::vector<std::wstring>{L"hola"});
  EXPECT_FALSE(IsWindow(box));
  ASSERT_TRUE(boxAtAnswer.has_value());
  // Null here means the window was closed before the callback was called.
  EXPECT_EQ(*boxAtAnswer, nullptr);
}

TEST_F(InputBoxTest, BlankTextAndEscAnswerNothing) {
  struct Row {
    const char* what;
    bool multi;
    const wchar_t* text;
    WORD key;
    bool ctrl;
  } rows[] = {{"blank, Enter", false, L"  \t ", VK_RETURN, false},
              {"Esc with text", false, L"hola", VK_ESCAPE, false},
              {"multi-line Esc", true, L"hola", VK_ESCAPE, false},
              {"multi-line blank lines, Ctrl+Enter", true, L" \r\n \r\n", VK_RETURN, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    HWND box = ShowBox(r.multi);
    ASSERT_NE(box, nullptr);
    // Sets the text without keys, so the row's own key is the only keyboard input under test.
    SetWindowTextW(InputBox::Edit(), r.text);
    if (r.ctrl)
      CtrlPress(r.key);
    else
      Press(r.key);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(box); }, 5000));
    // Runs whatever the closing box may have posted; without this an unwanted answer could arrive
    // after the check.
    ASSERT_TRUE(popuptest::DrainPosted());
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(InputBox::Window(), nullptr);
  }
}

TEST_F(InputBoxTest, MultiLineEnterBreaksTheLineAndCtrlEnterSubmits) {
  HWND box = ShowBox(true);
  ASSERT_NE(box, nullptr);
  Type(L"uno");
  Press(VK_RETURN);
  Type(L"dos");
  // The edit control stores a line break as two characters, \r\n.
  ASSERT_TRUE(PumpUntil([&] { return Text(InputBox::Edit()) == L"uno\r\ndos"; }, 5000))
      << "got: " << testing::PrintToString(Text(InputBox::Edit()));
  EXPECT_TRUE(answers.empty());
  // Ctrl+A selects everything.
  CtrlPress('A');
  // Starting values that can't satisfy the condition, so it holds only after the control has
  // filled them in. The whole text is 3 + 2 + 3 = 8 characters.
  DWORD from = 1, to = 0;
  ASSERT_TRUE(PumpUntil([&] {
    SendMessageW(InputBox::Edit(), EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    return from == 0 && to == 8;
  }, 5000)) << from << " " << to;
  EXPECT_EQ(Text(InputBox::Edit()), L"uno\r\ndos");
  SendMessageW(InputBox::Edit(), EM_SETSEL, 8, 8);
  CtrlPress(VK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return !answers.empty(); }, 5000));
  EXPECT_EQ(answers, std::vector<std::wstring>{L"uno\r\ndos"});
  EXPECT_FALSE(IsWindow(box));
}

TEST_F(InputBoxTest, ButtonsSubmitAndCancel) {
  HWND box = ShowBox(false);
  SetWindowTextW(InputBox::Edit(), L"tarea");
  // The message a button sends its parent when clicked, so no mouse is needed.
  SendMessageW(box, WM_COMMAND, MAKEWPARAM(InputBox::kOkId, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(box, InputBox::kOkId)));
  ASSERT_TRUE(PumpUntil([&] { return !answers.empty(); }, 5000));
  EXPECT_EQ(answers, std::vector<std::wstring>{L"tarea"});

  answers.clear();
  box = ShowBox(false);
  SetWindowTextW(InputBox::Edit(), L"tarea");
  SendMessageW(box, WM_COMMAND, MAKEWPARAM(InputBox::kCancelId, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(box, InputBox::kCancelId)));
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(box); }, 5000));
  box = ShowBox(false);
  SetWindowTextW(InputBox::Edit(), L"tarea");
  // The message that closing a window from its title bar leads to. It is sent, not posted, so the
  // box must be gone when the call returns.
  SendMessageW(box, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(box));
  ASSERT_TRUE(popuptest::DrainPosted());
  EXPECT_TRUE(answers.empty());
}

TEST_F(InputBoxTest, SecondShowClosesTheFirstWithoutAnAnswer) {
  HWND first = ShowBox(false);
  SetWindowTextW(InputBox::Edit(), L"primera");
  // Opened while the first box still holds text, which must be dropped without an answer.
  HWND second = ShowBox(true);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_NE(first, second);
  SetWindowTextW(InputBox::Edit(), L"segunda");
  // The second box is multi-line, where Enter alone would break the line.
  CtrlPress(VK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return !answers.empty(); }, 5000));
  // Gives an answer from the first box time to show up before the list is compared.
  ASSERT_TRUE(popuptest::DrainPosted());
  EXPECT_EQ(answers, std::vector<std::wstring>{L"segunda"});
}

// Both calls must be harmless with no box open, which TearDown relies on after tests that have
// already closed theirs.
TEST_F(InputBoxTest, CloseAndSubmitWithoutABoxDoNothing) {
  ASSERT_EQ(InputBox::Window(), nullptr);
  InputBox::Close();
  InputBox::Submit();
  ASSERT_TRUE(popuptest::DrainPosted());
  EXPECT_EQ(InputBox::Window(), nullptr);
  EXPECT_TRUE(answers.empty());
}

// An answer may open the next box at once.
TEST_F(InputBoxTest, TheCallbackMayOpenANewBox) {
  bool reopened = false;
  InputBox::Show(L"Uno", L"", false, L"OK", [&](const std::wstring&) {
    // Opened from inside the first box's callback; if the closing code cleared its state after the
    // callback, this new box would be lost.
    InputBox::Show(L"Dos", L"", false, L"OK", nullptr);
    reopened = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == InputBox::Edit(); }, 5000));
  SetWindowTextW(InputBox::Edit(), L"x");
  Press(VK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return reopened; }, 5000));
  ASSERT_NE(InputBox::Window(), nullptr);
  EXPECT_EQ(Text(InputBox::Window()), L"Dos");
  // A box without a callback closes quietly.
  SetWindowTextW(InputBox::Edit(), L"y");
  // Has text but a null callback, so submitting must skip the call and still close the box.
  InputBox::Submit();
  ASSERT_TRUE(popuptest::DrainPosted());
  EXPECT_EQ(InputBox::Window(), nullptr);
}

}  // namespace
