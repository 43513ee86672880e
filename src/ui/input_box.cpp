/*
 * Shows a single popup with a prompt, an edit field and two buttons, and delivers the typed text
 * through a callback. Show allocates a Box and gives it to the window, which keeps the pointer in
 * its user data and deletes the Box in WM_NCDESTROY. Keys and buttons don't act at once: they post
 * a submit or close message to the box, whose procedure then calls Submit or Close. The global
 * g_box names the current box and is what the public functions work on. Submit takes the text and
 * callback out before closing, because closing deletes both.
 */
#include "ui/input_box.h"

#include <dwmapi.h>

#include <cmath>

#include "base/owners.h"
#include "base/strings.h"
#include "base/util.h"
#include "platform/dwm_attributes.h"

namespace {

const wchar_t kClass[] = L"Notch.InputBox";
// Posted to the box by its edit field: the field's own procedure must return
// before the box (and the field with it) is destroyed.
constexpr UINT kMsgClose = WM_APP + 1;
// Posted by the OK button as well, for the same reason: its own procedure is still running when it
// sends WM_COMMAND.
constexpr UINT kMsgSubmit = WM_APP + 2;

const COLORREF kWindowBg = RGB(0x20, 0x20, 0x22);
const COLORREF kEditBg = RGB(0x30, 0x30, 0x34);
const COLORREF kEditText = RGB(0xF0, 0xF0, 0xF0);
const COLORREF kPromptText = RGB(0xAA, 0xAA, 0xAF);

// Everything one open prompt needs. Its window owns it, so after DestroyWindow returns a pointer
// to it must not be used.
struct Box {
  HWND hwnd = nullptr;
  HWND edit = nullptr;
  HWND prompt = nullptr;
  HWND ok = nullptr;
  HWND cancel = nullptr;
  UniqueFont font;
  UniqueFont small;
  UniqueBrush windowBrush;
  UniqueBrush editBrush;
  bool multiLine = false;
  InputBox::Callback callback;
  // The edit control's own procedure, to which EditProc passes on what it doesn't handle.
  WNDPROC editProc = nullptr;
};

// The one open box; also set while its window is being made.
Box* g_box = nullptr;

void FreeBox(Box* box) {
  // Cleared only when it still points at this box, so freeing one never makes another unreachable.
  if (g_box == box) g_box = nullptr;
  delete box;  // its fonts and brushes with it
}

Box* BoxOf(HWND hwnd) { return reinterpret_cast<Box*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

bool CtrlDown() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

void SetTheme(HWND hwnd, const wchar_t* theme) {
  using SetWindowThemeFn = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
  // The library stays loaded for the life of the process, which keeps the stored pointer valid.
  // Without the function the controls simply keep their normal look.
  static SetWindowThemeFn fn = [] {
    HMODULE ux = LoadLibraryW(L"uxtheme.dll");
    return ux ? reinterpret_cast<SetWindowThemeFn>(
                    reinterpret_cast<void*>(GetProcAddress(ux, "SetWindowTheme")))
              : nullptr;
  }();
  if (fn) fn(hwnd, theme, nullptr);
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND parent = GetParent(hwnd);
  Box* box = BoxOf(parent);
  if (!box) return DefWindowProcW(hwnd, msg, wParam, lParam);
  WNDPROC previous = box->editProc;
  switch (msg) {
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        PostMessageW(parent, kMsgClose, 0, 0);
        return 0;
      }
      // Enter submits a single-line box. In a multi-line box Enter makes a line break and
      // Ctrl+Enter submits.
      if (wParam == VK_RETURN && (!box->multiLine || CtrlDown())) {
        PostMessageW(parent, kMsgSubmit, 0, 0);
        return 0;
      }
      if (wParam == 'A' && CtrlDown()) {
        // Start 0 with end -1 selects the whole text.
        SendMessageW(hwnd, EM_SETSEL, 0, -1);
        return 0;
      }
      break;
    case WM_CHAR:
      // Esc, a submitting Enter, Ctrl+Enter's line feed and Ctrl+A's
      // character would beep or add a stray line break.
      if (wParam == 0x1B || wParam == 0x0A || wParam == 0x01) return 0;
      // A plain Enter in a multi-line box gets past this test, so that the field can insert its
      // line break.
      if (wParam == L'\r' && (!box->multiLine || CtrlDown())) return 0;
      break;
    default:
      break;
  }
  return CallWindowProcW(previous, hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Ties the Box to its window while CreateWindowExW is still running. Show never sets hwnd
  // itself, and Child and Close rely on it being filled in here.
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    auto* box = static_cast<Box*>(cs->lpCreateParams);
    box->hwnd = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(box));
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  Box* box = BoxOf(hwnd);
  // Some messages arrive before WM_NCCREATE has stored the pointer, and DefWindowProcW is also
  // used once WM_NCDESTROY has cleared it.
  if (!box) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_ACTIVATE:
      // The first activation can come before the edit field exists. Later ones put the caret back
      // in the field whenever the user returns to the box.
      if (LOWORD(wParam) != WA_INACTIVE && box->edit) SetFocus(box->edit);
      return 0;
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(reinterpret_cast<HDC>(wParam), &rc, box->windowBrush.get());
      // Non-zero says the background is done, so the system doesn't erase it again with the class
      // brush.
      return 1;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == InputBox::kOkId) {
        PostMessageW(hwnd, kMsgSubmit, 0, 0);
        return 0;
      }
      if (LOWORD(wParam) == InputBox::kCancelId) {
        PostMessageW(hwnd, kMsgClose, 0, 0);
        return 0;
      }
      break;
    case kMsgSubmit:
      // Submit and Close act on g_box, not on this window, so they are called only while the two
      // are the same.
      if (g_box == box) InputBox::Submit();
      return 0;
    case kMsgClose:
    case WM_CLOSE:
      if (g_box == box) InputBox::Close();
      return 0;
    case WM_CTLCOLOREDIT: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, kEditText);
      // This colours only the cells behind the characters; the returned brush fills the rest of
      // the field, so both use the same colour. The brush still belongs to the Box.
      SetBkColor(dc, kEditBg);
      return reinterpret_cast<LRESULT>(box->editBrush.get());
    }
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, kPromptText);
      SetBkColor(dc, kWindowBg);
      return reinterpret_cast<LRESULT>(box->windowBrush.get());
    }
    case WM_NCDESTROY:
      // Cleared before the Box is deleted, so the DefWindowProcW call below and any later message
      // can't find a dangling pointer. This is the last message a window gets, and its child
      // controls are already gone.
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      FreeBox(box);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool RegisterOnce(HINSTANCE inst) {
  static bool done = false;
  if (done) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = BoxProc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hIcon = LoadIconW(inst, MAKEINTRESOURCEW(1));
  wc.lpszClassName = kClass;
  // A class that already exists counts as success. After any other failure done stays false, and
  // the next Show tries again.
  done = RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  return done;
}

// The factor from 96 dpi units to pixels: 144 dpi gives 1.5, so a width of 480 becomes 720. A
// missing or nonsensical dpi counts as 96.
double SystemScale() {
  WindowDc screen(nullptr);
  int dpi = screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 96;
  return (dpi > 0 ? dpi : 96) / 96.0;
}

int Px(double v) { return static_cast<int>(std::lround(v)); }

HFONT MakeFont(double height) {
  // A negative height asks for the height of the characters rather than of the whole cell. A size
  // of 15 at scale 1.5 is 22.5, rounded to 23 and passed as -23.
  return CreateFontW(-Px(height), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, L"Segoe UI");
}

HWND Child(Box* box, const wchar_t* cls, const wchar_t* text, DWORD style, DWORD exStyle, int x,
           int y, int w, int h, int id, HFONT font) {
  HWND c = CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, box->hwnd,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
  if (c) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return c;
}

}  // namespace

namespace InputBox {

// Returns without a box, and without calling the callback, when the class, the window or one of
// its controls can't be made.
void Show(const std::wstring& title, const std::wstring& prompt, bool multiLine,
          const std::wstring& okLabel, Callback callback) {
  Close();
  HINSTANCE inst = GetModuleHandleW(nullptr);
  if (!RegisterOnce(inst)) return;

  const double d = SystemScale();
  const int width = Px(480 * d);
  const int height = Px((multiLine ? 270 : 178) * d);
  POINT cursor{};
  GetCursorPos(&cursor);
  HMONITOR mon = MonitorFromPoint(cursor, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  // Covers the primary display and is used only when the monitor can't be queried.
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (GetMonitorInfoW(mon, &mi)) area = mi.rcMonitor;
  // Centred across the display, but always 80 units below its top edge. On a 1920 pixel wide
  // display at scale 1 that is x = (1920 - 480) / 2 = 720. Adding area.left matters for displays
  // that don't start at 0.
  const int x = area.left + ((area.right - area.left) - width) / 2;
  const int y = area.top + Px(80 * d);

  auto* box = new Box;
  box->multiLine = multiLine;
  box->callback = std::move(callback);
  box->font.reset(MakeFont(15 * d));
  box->small.reset(MakeFont(13 * d));
  box->windowBrush.reset(CreateSolidBrush(kWindowBg));
  box->editBrush.reset(CreateSolidBrush(kEditBg));
  // Set before the window is made, because its procedure already runs during CreateWindowExW and
  // compares against g_box.
  g_box = box;
  HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kClass, title.c_str(),
                              WS_POPUPWINDOW | WS_DLGFRAME, x, y, width, height, nullptr, nullptr,
                              inst, box);
  if (!hwnd) {
    // A window that got as far as WM_NCCREATE freed the box in WM_NCDESTROY.
    if (g_box == box) FreeBox(box);
    return;
  }

  BOOL dark = TRUE;
  DwmSetWindowAttribute(hwnd, platform::kDwmwaUseImmersiveDarkMode, &dark, sizeof(dark));

  RECT client;
  GetClientRect(hwnd, &client);
  const int cw = client.right - client.left;
  const int ch = client.bottom - client.top;
  const int m = Px(14 * d);
  box->prompt = Child(box, L"STATIC", prompt.c_str(), SS_ENDELLIPSIS | SS_NOPREFIX, 0, m, m,
                      cw - 2 * m, Px(22 * d), 0, box->small.get());
  DWORD editStyle = WS_TABSTOP;
  int editHeight = Px(30 * d);
  if (multiLine) {
    editStyle |= WS_VSCROLL | ES_AUTOVSCROLL | ES_WANTRETURN | ES_MULTILINE;
    // Leaves 12 units between field and buttons. At scale 1 with a client height of 240 the field
    // is 240 + 2 - 42 - 32 - 28 = 140 high and ends at 182, and the buttons start at 240 - 14 - 32
    // = 194.
    editHeight = ch + Px(2 * d) - Px(42 * d) - Px(32 * d) - 2 * m;
  } else {
    editStyle |= ES_AUTOHSCROLL;
  }
  box->edit = Child(box, L"EDIT", L"", editStyle, WS_EX_CLIENTEDGE, m, Px(42 * d), cw - 2 * m,
                    editHeight, kEditId, box->font.get());
  const int bw = Px(104 * d);
  const int bh = Px(32 * d);
  const int by = ch - m - bh;
  box->ok = Child(box, L"BUTTON", okLabel.c_str(), WS_TABSTOP | BS_PUSHBUTTON, 0, cw - m - bw, by,
                  bw, bh, kOkId, box->font.get());
  box->cancel = Child(box, L"BUTTON", L"Cancelar", WS_TABSTOP | BS_PUSHBUTTON, 0,
                      cw - m - bw - Px(8 * d) - bw, by, bw, bh, kCancelId, box->font.get());
  if (!box->edit || !box->ok || !box->cancel || !box->prompt) {
    // This frees the Box through WM_NCDESTROY, so box is dangling from here on and the function
    // must leave.
    DestroyWindow(hwnd);
    return;
  }
  SendMessageW(box->edit, EM_SETLIMITTEXT, 20000, 0);
  // From here on keys reach EditProc first. The returned procedure must be kept, or the field
  // could neither draw nor edit.
  box->editProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(box->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditProc)));
  SetTheme(box->ok, L"DarkMode_Explorer");
  SetTheme(box->cancel, L"DarkMode_Explorer");
  SetTheme(box->edit, L"DarkMode_CFD");

  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
  SetFocus(box->edit);
}

void Close() {
  if (!g_box) return;
  Box* box = g_box;
  if (box->hwnd)
    DestroyWindow(box->hwnd);  // frees the box in WM_NCDESTROY
  else
    FreeBox(box);
}

void Submit() {
  if (!g_box) return;
  Box* box = g_box;
  std::wstring text;
  if (box->edit) {
    int n = GetWindowTextLengthW(box->edit);
    if (n > 0) {
      // GetWindowTextW also writes a closing NUL, hence the extra character. The reported length
      // can be larger than the real text, so the string is then cut to what was copied: "abc"
      // needs 4 places and ends as 3.
      text.assign(static_cast<size_t>(n) + 1, L'\0');
      int got = GetWindowTextW(box->edit, text.data(), n + 1);
      text.resize(static_cast<size_t>(got > 0 ? got : 0));
    }
  }
  // Moved out first because Close deletes the Box and the callback with it.
  Callback callback = std::move(box->callback);
  Close();
  std::wstring trimmed = TrimWhitespace(text);
  // Tested after Close, so a blank answer still closes the box but is never reported.
  if (trimmed.empty() || !callback) return;
  // By the time this runs the old box is gone, so the callback may itself call Show.
  PostToUi([callback = std::move(callback), trimmed] { callback(trimmed); });
}

HWND Window() { return g_box ? g_box->hwnd : nullptr; }
HWND Edit() { return g_box ? g_box->edit : nullptr; }

}  // namespace InputBox
