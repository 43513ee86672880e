// qvtools modes for the vault's tests:
//   qvtools drag-data X0 Y0 X1 Y1 KIND ARG
//       drags a data object from (X0,Y0) to (X1,Y1) like drag-files: KIND
//       "virtual" offers one 4-byte virtual file named ARG
//       (FileGroupDescriptorW + FileContents), "url" only the URL ARG
//       (UniformResourceLocatorW), "png" the bytes of the file ARG as "PNG";
//       the exit code is 100 + the effect of a
//       drop, 10 for a cancelled drag
//   qvtools drop-target X Y W H EFFECT LOGFILE [SECONDS]
//       a topmost window at that rectangle taking any drop with EFFECT
//       (1 copy, 2 move): writes "ready", then on a drop the line
//       "drop effect=E hdrop=PATH preferred=N" (UTF-8) and ends
#pragma once
#include <windows.h>
#include <oleidl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <string>
#include <thread>

#include "notch/shelf/data_exchange.h"
#include "qvtools_dock.h"

namespace qvtools_vault {

// Plays either end of an OLE drag for the tests. DragData builds a data object, opens a small
// window under the start point and presses the mouse there; DataDragProc then runs the drag while
// a second thread moves the mouse. The two share one DataDrag, which lives on DragData's stack and
// is reached through a static pointer. DropTargetWindow is the receiving end: it registers a
// LoggingTarget, which appends what was dropped to a log file. Each mode pumps messages on a
// thread initialised for OLE until WM_QUIT or a timeout.
struct DataDrag {
  IDataObject* data = nullptr;
  POINT from{}, to{};
  // Stays 3 unless a drag ends in a drop or a cancel, so a timeout gives the same exit code as a
  // failed setup.
  int result = 3;
  bool started = false;
};
// Returns a reference to the static pointer, so that callers can assign through it as well as read
// it.
inline DataDrag*& CurrentDataDrag() {
  static DataDrag* job = nullptr;
  return job;
}

inline LRESULT CALLBACK DataDragProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DataDrag* job = CurrentDataDrag();
  if (msg == WM_LBUTTONDOWN && job && !job->started) {
    job->started = true;
    // DoDragDrop blocks this thread until the drag ends, so the mouse must be moved from another
    // one, started first.
    std::thread mover(qvtools_dock::DriveDrag, job->from, job->to);
    qvtools_dock::ButtonDropSource source;
    DWORD effect = DROPEFFECT_NONE;
    HRESULT hr = DoDragDrop(job->data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
    mover.join();
    // A copy gives 101 and a move 102; an HRESULT that is neither drop nor cancel gives 3.
    job->result = hr == DRAGDROP_S_DROP ? 100 + static_cast<int>(effect) : hr == DRAGDROP_S_CANCEL ? 10 : 3;
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

inline int DragData(int x0, int y0, int x1, int y1, const std::wstring& kind, const std::wstring& arg) {
  if (FAILED(OleInitialize(nullptr))) return 3;
  auto* obj = new DataObj();
  if (kind == L"virtual") {
    // The layout of FILEGROUPDESCRIPTORW with one entry: a UINT count, then the descriptor.
    std::vector<uint8_t> group(sizeof(UINT) + sizeof(FILEDESCRIPTORW), 0);
    UINT one = 1;
    memcpy(group.data(), &one, sizeof(one));
    FILEDESCRIPTORW fd{};
    // Receivers take nFileSizeLow into account only when this flag is set.
    fd.dwFlags = FD_FILESIZE;
    fd.nFileSizeLow = 4;
    // The zeroed struct and the limit of 259 characters keep the name terminated, however long the
    // argument is.
    wcsncpy(fd.cFileName, arg.c_str(), MAX_PATH - 1);
    memcpy(group.data() + sizeof(UINT), &fd, sizeof(fd));
    obj->Add(ClipFormatFileGroupW(), MakeClipboardGlobal(group.data(), group.size()));
    // Four bytes without the literal's terminator, matching the size given in the descriptor.
    obj->Add(ClipFormatFileContents(), MakeClipboardGlobal("LNK!", 4));
  } else if (kind == L"png") {
    std::string bytes;
    if (FILE* f = _wfopen(arg.c_str(), L"rb")) {
      char buf[65536];
      size_t n;
      while ((n = fread(buf, 1, sizeof(buf), f)) > 0) bytes.append(buf, n);
      fclose(f);
    }
    // An unreadable file and an empty one both end here.
    if (bytes.empty()) {
      obj->Release();
      return 2;
    }
    obj->Add(ClipFormatPng(), MakeClipboardGlobal(bytes.data(), bytes.size()));
  } else if (kind == L"url") {
    // Registering a name that exists returns the same id in each process, which is how source and
    // target agree on the format.
    obj->Add(static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"UniformResourceLocatorW")),
             MakeClipboardGlobal(arg.c_str(), (arg.size() + 1) * sizeof(wchar_t)));
  } else {
    obj->Release();
    return 2;
  }
  DataDrag job;
  job.data = obj;
  job.from = POINT{x0, y0};
  job.to = POINT{x1, y1};
  // Must be set before the button press, because the window procedure ignores clicks while the
  // pointer is null.
  CurrentDataDrag() = &job;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DataDragProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"QvTools.DataDrag";
  RegisterClassExW(&wc);
  // 40 by 40 pixels centred on the start point, so the press lands inside: x0 = 300 covers 280 to
  // 319.
  HWND hwnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, L"drag", WS_POPUP, x0 - 20,
                              y0 - 20, 40, 40, nullptr, nullptr, wc.hInstance, nullptr);
  if (!hwnd) return 3;
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  UpdateWindow(hwnd);
  Sleep(200);
  SetCursorPos(x0, y0);
  qvtools_dock::SendMouse(MOUSEEVENTF_MOVE, job.from);
  qvtools_dock::SendMouse(MOUSEEVENTF_LEFTDOWN, job.from);
  // A timer without a window posts WM_TIMER with a null hwnd, which the loop below takes as the 20
  // second timeout.
  SetTimer(nullptr, 0, 20000, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && !msg.hwnd) break;
    DispatchMessageW(&msg);
  }
  DestroyWindow(hwnd);
  CurrentDataDrag() = nullptr;
  obj->Release();
  OleUninitialize();
  return job.result;
}

// With length -1 the count includes the terminator: "ready" gives n = 6, hence a string of 5 bytes
// plus the newline. Binary append mode keeps that newline a single byte.
inline void AppendUtf8(const std::wstring& path, const std::wstring& line) {
  int n = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, s.data(), n, nullptr, nullptr);
  s += "\n";
  FILE* f = _wfopen(path.c_str(), L"ab");
  if (!f) return;
  fwrite(s.data(), 1, s.size(), f);
  fclose(f);
}

// Lives on DropTargetWindow's stack, so its reference counts are fixed numbers and a Release never
// deletes it.
class LoggingTarget : public IDropTarget {
 public:
  LoggingTarget(DWORD effect, std::wstring log) : effect_(effect), log_(std::move(log)) {}
  virtual ~LoggingTarget() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
      *out = static_cast<IDropTarget*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  // The effect arrives holding what the source allows and leaves holding the overlap: copy or move
  // (3) with effect_ 2 gives 2, while copy alone (1) gives 0, a refusal.
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    *effect &= effect_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect &= effect_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
  // Logs the first file of a CF_HDROP, or "-" when the data has none. A drop without either format
  // is logged as "hdrop=- preferred=-1".
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    std::wstring path = L"-";
    FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m{};
    if (SUCCEEDED(data->GetData(&f, &m))) {
      wchar_t buf[1040] = {};
      if (DragQueryFileW(static_cast<HDROP>(m.hGlobal), 0, buf, 1040)) path = buf;
      ReleaseStgMedium(&m);
    }
    int preferred = -1;
    FORMATETC p{ClipFormatPreferredEffect(), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    if (SUCCEEDED(data->GetData(&p, &m))) {
      if (GlobalSize(m.hGlobal) >= 4) preferred = static_cast<int>(*static_cast<DWORD*>(GlobalLock(m.hGlobal)));
      GlobalUnlock(m.hGlobal);
      ReleaseStgMedium(&m);
    }
    *effect &= effect_;
    AppendUtf8(log_, L"drop effect=" + std::to_wstring(*effect) + L" hdrop=" + path +
                         L" preferred=" + std::to_wstring(preferred));
    PostQuitMessage(0);
    return S_OK;
  }

 private:
  DWORD effect_;
  std::wstring log_;
};

// Returns 0 after a drop and after a timeout alike, so the log alone tells them apart; a failed
// setup returns 3.
inline int DropTargetWindow(int x, int y, int w, int h, DWORD effect, const std::wstring& log, int seconds) {
  if (FAILED(OleInitialize(nullptr))) return 3;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"QvTools.DropTarget";
  RegisterClassExW(&wc);
  HWND hwnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, L"target", WS_POPUP, x, y, w, h,
                              nullptr, nullptr, wc.hInstance, nullptr);
  if (!hwnd) return 3;
  LoggingTarget target(effect, log);
  if (FAILED(RegisterDragDrop(hwnd, &target))) return 3;
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  UpdateWindow(hwnd);
  // Written only once the target is registered and shown, so a script that waits for this line can
  // start its drag.
  AppendUtf8(log, L"ready");
  SetTimer(nullptr, 0, static_cast<UINT>(seconds) * 1000, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && !msg.hwnd) break;
    DispatchMessageW(&msg);
  }
  // Ends OLE's use of the target while both the window and the stack object still exist.
  RevokeDragDrop(hwnd);
  DestroyWindow(hwnd);
  OleUninitialize();
  return 0;
}

}  // namespace qvtools_vault
