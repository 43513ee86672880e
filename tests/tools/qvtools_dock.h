// qvtools modes that play the programs the dock's tests need: a program with
// several application windows, and a program that drags files (OLE drag and
// drop driven by SendInput).
#pragma once
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace qvtools_dock {

// Opens and closes the log for each line, so a line is in the file before the caller goes on.
// Binary append keeps the line end a single LF; if the file can't be opened, the line is dropped
// silently.
inline void AppendLogLine(const std::wstring& path, const std::string& line) {
  FILE* f = _wfopen(path.c_str(), L"ab");
  if (!f) return;
  fwrite(line.data(), 1, line.size(), f);
  fwrite("\n", 1, 1, f);
  fclose(f);
}

// Set by QvToolsAppWindows before it creates a window, since AppWindowProc gets no other route to
// the path.
inline std::wstring& AppLog() {
  static std::wstring log;
  return log;
}
// Goes up once per window created and down once per window closed; AppWindowProc ends the process
// when it reaches zero.
inline int& AppWindowsLeft() {
  static int left = 0;
  return left;
}

inline LRESULT CALLBACK AppWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) {
    // The user data holds the window's index from 0 up, and -1 once closed, so a repeated WM_CLOSE
    // is neither logged nor counted again.
    if (GetWindowLongPtrW(hwnd, GWLP_USERDATA) < 0) return 0;  // closed already
    AppendLogLine(AppLog(), "close " + std::to_string(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
    // Destroying a mapped window waits two seconds for a window manager that
    // Xvfb does not have; the windows go with the process instead.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, -1);
    // With three windows the count goes 2, 1, 0, and the third close exits from inside this
    // procedure; the message loop never gets to return.
    if (--AppWindowsLeft() <= 0) ExitProcess(0);
    return 0;
  }
  // Windows uses the low four bits of wParam itself, so they are masked off before comparing. Only
  // the log line is added here: DefWindowProcW below still does the minimizing.
  if (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_MINIMIZE)
    AppendLogLine(AppLog(), "minimize " + std::to_string(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A files-only data object: CF_HDROP in an HGLOBAL, nothing else.
class HdropData : public IDataObject {
 public:
  // Lays out one block: the DROPFILES header, each path with its terminator, then one more null
  // that ends the list. For "C:\a" and "C:\bc" chars is 1 + 5 + 6 = 12, so 24 bytes follow the
  // header.
  explicit HdropData(const std::vector<std::wstring>& files) {
    size_t chars = 1;
    for (const auto& f : files) chars += f.size() + 1;
    size_t bytes = sizeof(DROPFILES) + chars * sizeof(wchar_t);
    global_ = GlobalAlloc(GHND, bytes);
    auto* df = static_cast<DROPFILES*>(GlobalLock(global_));
    df->pFiles = sizeof(DROPFILES);
    df->fWide = TRUE;
    auto* p = reinterpret_cast<wchar_t*>(reinterpret_cast<BYTE*>(df) + sizeof(DROPFILES));
    for (const auto& f : files) {
      memcpy(p, f.c_str(), (f.size() + 1) * sizeof(wchar_t));
      p += f.size() + 1;
    }
    *p = 0;
    GlobalUnlock(global_);
  }
  virtual ~HdropData() { GlobalFree(global_); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
      *out = static_cast<IDataObject*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return n;
  }
  // Hands out a fresh copy of the block. A null pUnkForRelease makes the receiver the owner of
  // that copy, so global_ stays with this object and GetData can be called repeatedly.
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* f, STGMEDIUM* m) override {
    if (QueryGetData(f) != S_OK) return DV_E_FORMATETC;
    SIZE_T size = GlobalSize(global_);
    HGLOBAL copy = GlobalAlloc(GHND, size);
    memcpy(GlobalLock(copy), GlobalLock(global_), size);
    GlobalUnlock(copy);
    GlobalUnlock(global_);
    m->tymed = TYMED_HGLOBAL;
    m->hGlobal = copy;
    m->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  // tymed is a bit mask, so a request that lists other media besides TYMED_HGLOBAL is accepted
  // too.
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* f) override {
    if (!f) return E_INVALIDARG;
    return f->cfFormat == CF_HDROP && (f->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD dir, IEnumFORMATETC** out) override {
    if (dir != DATADIR_GET) return E_NOTIMPL;
    FORMATETC f = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return SHCreateStdEnumFmtEtc(1, &f, out);
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  HGLOBAL global_ = nullptr;
  // Starts at the creator's own reference, which DragStartProc gives up with Release after the
  // drag; the object deletes itself at zero, so it must live on the heap.
  LONG refs_ = 1;
};

// Lives on the stack of DragStartProc for the length of one DoDragDrop call, so AddRef and Release
// return constants and nothing is ever deleted.
class ButtonDropSource : public IDropSource {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropSource)) {
      *out = static_cast<IDropSource*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  // How often the drag loop has asked: it runs once this is above zero.
  static std::atomic<int>& Polls() {
    static std::atomic<int> polls{0};
    return polls;
  }
  // Escape is checked first and wins over a released button. The drop comes when MK_LBUTTON is
  // gone, which is what the last SendMouse of DriveDrag brings about.
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
    ++Polls();
    if (escape) return DRAGDROP_S_CANCEL;
    if (!(keys & MK_LBUTTON)) return DRAGDROP_S_DROP;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

struct DragJob {
  std::vector<std::wstring> files;
  POINT from{}, to{};
  // Stays 3 unless a drag ends in a drop or a cancel.
  int result = 3;
  bool started = false;
};
inline DragJob*& CurrentDrag() {
  static DragJob* job = nullptr;
  return job;
}

// Absolute mouse input runs from 0 to 65535 across the primary screen. On a width of 1920, x =
// 1919 becomes 65535 and x = 960 becomes 32784.
inline void SendMouse(DWORD flags, POINT at) {
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
  in.mi.dx = static_cast<LONG>(at.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1));
  in.mi.dy = static_cast<LONG>(at.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1));
  SendInput(1, &in, sizeof(in));
}

// Moves the pointer to the target in steps, then releases the button: the
// drag loop of the other thread sees the moves and the release.
// The first move waits until the drag loop runs (it asks the source whether
// to go on): a move made before it would be lost.
inline void DriveDrag(POINT from, POINT to) {
  // Gives up waiting after 60 seconds and makes the moves anyway, so the thread ends and can be
  // joined.
  for (const ULONGLONG end = GetTickCount64() + 60000;
       ButtonDropSource::Polls().load() == 0 && GetTickCount64() < end;)
    Sleep(5);
  const int steps = 10;
  for (int i = 1; i <= steps; ++i) {
    // Multiplying before dividing makes the last step land exactly on the target: from 100 to 205,
    // step 1 gives 110 and step 10 gives 205.
    POINT p{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
    SetCursorPos(p.x, p.y);
    SendMouse(MOUSEEVENTF_MOVE, p);
    Sleep(60);
  }
  Sleep(300);
  SendMouse(MOUSEEVENTF_MOVE, to);
  Sleep(200);
  SendMouse(MOUSEEVENTF_LEFTUP, to);
}

inline LRESULT CALLBACK DragStartProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DragJob* job = CurrentDrag();
  if (msg == WM_LBUTTONDOWN && job && !job->started) {
    job->started = true;
    // Started before DoDragDrop, which blocks this thread until the drag ends; without the other
    // thread nothing would move the pointer or release the button.
    std::thread mover(DriveDrag, job->from, job->to);
    auto* data = new HdropData(job->files);
    ButtonDropSource source;
    DWORD effect = DROPEFFECT_NONE;
    HRESULT hr = DoDragDrop(data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                            &effect);
    data->Release();
    mover.join();
    // A drop reports 100 plus the effect the target chose: 101 for copy, 102 for move, 104 for
    // link, 100 for none.
    job->result = hr == DRAGDROP_S_DROP ? 100 + static_cast<int>(effect)
                  : hr == DRAGDROP_S_CANCEL ? 10
                                            : 3;
    // Ends the message loop in QvToolsDragFiles, which then returns job->result.
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace qvtools_dock

// Returns 3 if a window can't be created and 0 when the time runs out; closing the last window
// exits the process with 0 instead.
inline int QvToolsAppWindows(const std::wstring& cls, int count, const std::wstring& log, int seconds) {
  using namespace qvtools_dock;
  AppLog() = log;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = AppWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = cls.c_str();
  RegisterClassExW(&wc);
  for (int i = 0; i < count; ++i) {
    std::wstring title = cls + L" " + std::to_wstring(i);
    HWND hwnd = CreateWindowExW(0, cls.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW, 100 + 40 * i,
                                100 + 40 * i, 300, 200, nullptr, nullptr, wc.hInstance, nullptr);
    if (!hwnd) return 3;
    // This index is what AppWindowProc logs: closing the window titled with 2 writes "close 2".
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, i);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    ++AppWindowsLeft();
  }
  // Written only after the last window is shown, so a reader that waits for this line finds them
  // all there.
  AppendLogLine(log, "ready");
  // A timer without a window posts WM_TIMER with a null hwnd, which is how the loop below tells
  // the time limit from a window's own timer.
  SetTimer(nullptr, 0, static_cast<UINT>(seconds) * 1000, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && !msg.hwnd) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

// Returns 2 if the list can't be read or names no file, 3 if OLE or the window fails, and
// otherwise the result left by DragStartProc.
inline int QvToolsDragFiles(int x0, int y0, int x1, int y1, const std::wstring& listFile) {
  using namespace qvtools_dock;
  DragJob job;
  job.from = POINT{x0, y0};
  job.to = POINT{x1, y1};
  FILE* f = _wfopen(listFile.c_str(), L"rb");
  if (!f) return 2;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) text.append(buf, n);
  fclose(f);
  size_t start = 0;
  // Takes one UTF-8 path per line, ending in LF or CRLF. Blank lines are skipped, and a last line
  // without a line end still counts.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) {
      // The first call only measures. The length is passed explicitly, so len counts no terminator
      // and w holds just the path.
      int len = MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
      std::wstring w(len, L'\0');
      MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), w.data(), len);
      job.files.push_back(w);
    }
    start = end + 1;
  }
  if (job.files.empty()) return 2;
  // DoDragDrop needs OLE initialized on the thread that calls it, which is this one, through the
  // message loop below.
  if (FAILED(OleInitialize(nullptr))) return 3;
  // Has to be set before the button press is sent, because DragStartProc ignores the press without
  // a job. It points at a local, so it is cleared before returning.
  CurrentDrag() = &job;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DragStartProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"QvTools.DragSource";
  RegisterClassExW(&wc);
  // A 40 by 40 window centred on the start point, topmost so that the press lands on it: for x0 =
  // 100 it covers 80 to 119.
  HWND hwnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, L"drag", WS_POPUP,
                              x0 - 20, y0 - 20, 40, 40, nullptr, nullptr, wc.hInstance, nullptr);
  if (!hwnd) return 3;
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  UpdateWindow(hwnd);
  Sleep(200);
  SetCursorPos(x0, y0);
  SendMouse(MOUSEEVENTF_MOVE, job.from);
  SendMouse(MOUSEEVENTF_LEFTDOWN, job.from);
  // If the press never reaches the window, this timer ends the loop after 20 seconds and the
  // result is still 3.
  SetTimer(nullptr, 0, 20000, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && !msg.hwnd) break;
    DispatchMessageW(&msg);
  }
  DestroyWindow(hwnd);
  CurrentDrag() = nullptr;
  OleUninitialize();
  return job.result;
}
