/*
 * Shows one video in its own window, lets the user mark stretches to leave out, and writes what
 * remains to a new file. EdProc turns window messages into calls on VideoEditor::Impl, which
 * passes edits to the VideoTimeline model and repaints everything from that model. A save hands
 * copies of the path and the cuts to a worker thread; SaveTrimmedCopy reads the source there with
 * its own reader, and progress and result come back as posted messages. The thread shares only two
 * small objects with the editor, the alive flag and the SaveJob, so it can outlive the window.
 */
#include "capture/video_editor.h"

#include <mfapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <mutex>

#include "base/log.h"
#include "base/owners.h"
#include "base/unique_handle.h"
#include "base/util.h"
#include "capture/recorder.h"
#include "capture/video_sink.h"

namespace {

const wchar_t kClass[] = L"Quorvane.VideoEditor";
const wchar_t kTipClass[] = L"Quorvane.VideoEditorTip";
// Timer ids on the editor window: the play timer repeats every 30 ms while the model plays, the
// tip timer is killed the first time it fires.
constexpr UINT_PTR kPlayTimer = 1, kTipTimer = 2;

// Editors that started Media Foundation.
std::mutex g_mfLock;
// Guarded by g_mfLock. Only the steps from 0 to 1 and from 1 to 0 reach Media Foundation.
int g_mfUsers = 0;

// A failed start leaves the count at 0, so the next editor tries again. Each true needs exactly
// one ReleaseMediaFoundation; VideoEditor tracks its own in mfUsed.
bool AcquireMediaFoundation() {
  std::lock_guard<std::mutex> lock(g_mfLock);
  if (g_mfUsers == 0 && FAILED(MFStartup(MF_VERSION, MFSTARTUP_LITE))) return false;
  ++g_mfUsers;
  return true;
}

void ReleaseMediaFoundation() {
  std::lock_guard<std::mutex> lock(g_mfLock);
  if (g_mfUsers > 0 && --g_mfUsers == 0) MFShutdown();
}

// Replaces the message box of WM_CLOSE when set; null means MessageBoxW.
std::atomic<VideoAskFn> g_ask{nullptr};

// A path without a separator is returned whole.
std::wstring NameOf(const std::wstring& path) {
  const size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

COLORREF Rgb(int r, int g, int b) { return RGB(r, g, b); }

void Fill(HDC dc, const RECT& r, COLORREF c) {
  const UniqueBrush brush(CreateSolidBrush(c));
  FillRect(dc, &r, brush.get());
}

// 45° lines rising to the right every step pixels, clipped to r.
void Hatch(HDC dc, const RECT& r, COLORREF c, int step) {
  // Each line runs as far right as it rises, which gives the 45°. Starting h pixels left of r
  // covers the left edge too: for r 20 wide and 10 high with step 5, x runs from -10 to 20.
  // RestoreDC drops both the clip and the pen, so the pen is no longer selected when UniquePen
  // deletes it.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
  const UniquePen pen(CreatePen(PS_SOLID, 1, c));
  SelectObject(dc, pen.get());
  const int h = r.bottom - r.top;
  for (int x = r.left - h; x < r.right + step; x += step) {
    MoveToEx(dc, x, r.bottom, nullptr);
    LineTo(dc, x + h, r.top);
  }
  RestoreDC(dc, saved);
}

// With NULL_PEN GDI leaves out the right and bottom pixel of the shape, hence the + 1 on both
// edges. ellipse is the corner's diameter, not its radius.
void RoundFill(HDC dc, const RECT& r, COLORREF c, int ellipse) {
  const UniqueBrush brush(CreateSolidBrush(c));
  const int saved = SaveDC(dc);
  SelectObject(dc, brush.get());
  SelectObject(dc, GetStockObject(NULL_PEN));
  RoundRect(dc, r.left, r.top, r.right + 1, r.bottom + 1, ellipse, ellipse);
  RestoreDC(dc, saved);
}

// One call is proof enough that the family exists; returning 0 ends the enumeration.
int CALLBACK FontFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool FontInstalled(const wchar_t* family) {
  const WindowDc dc(nullptr);
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  // Copies at most LF_FACESIZE - 1 characters into the zeroed struct, so the name stays
  // terminated.
  wcsncpy(lf.lfFaceName, family, LF_FACESIZE - 1);
  bool found = false;
  EnumFontFamiliesExW(dc.get(), &lf, &FontFound, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

// State shared by the editor and its save thread, kept alive by whichever lets go last. StopSave
// sets cancel and waits for done; the thread clears running and then signals done. The event is
// manual-reset, so it stays signalled for later waits.
struct SaveJob {
  std::atomic<bool> cancel{false};
  std::atomic<bool> running{true};
  UniqueHandle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

// All the thread needs, as copies or shared pointers, so that it never touches Impl. The window
// handle is used only for posting.
struct SaveRequest {
  HWND window = nullptr;
  std::shared_ptr<std::atomic<bool>> alive;
  std::shared_ptr<SaveJob> job;
  std::wstring source, stem;
  std::vector<CutRange> cuts;
};

// Takes ownership of the SaveRequest passed as param and frees it on return.
DWORD WINAPI SaveThread(void* param) {
  std::unique_ptr<SaveRequest> req(static_cast<SaveRequest*>(param));
  int last = -1;
  const HWND window = req->window;
  const VideoSaveResult r = SaveTrimmedCopy(
      req->source, req->stem, req->cuts,
      [window, &last](int percent) {
        // SaveTrimmedCopy reports after each written frame; posting only when the whole percent
        // changes keeps the window's queue short.
        if (percent == last) return;
        last = percent;
        PostMessageW(window, kMsgVideoSaveProgress, static_cast<WPARAM>(percent), 0);
      },
      &req->job->cancel);
  // Once the window is gone nobody would take the strings, so none are made. They are registered
  // before the post because the window may handle the message before PostMessageW returns. If the
  // window vanishes between the check and the post, the post fails and the strings are
  // unregistered and freed here.
  if (req->alive->load()) {
    auto* message = new std::wstring(r.message);
    auto* path = new std::wstring(r.path);
    RegisterPayload(message);
    RegisterPayload(path);
    if (!PostMessageW(window, kMsgVideoSaveResult, reinterpret_cast<WPARAM>(message),
                      reinterpret_cast<LPARAM>(path))) {
      ForgetPayload(message);
      ForgetPayload(path);
      delete message;
      delete path;
    }
  }
  // Cleared before the event is set, so a StopSave woken by done finds Saving() already false.
  req->job->running = false;
  SetEvent(req->job->done.get());
  return 0;
}

// Lets the timeline model read through the FrameSource interface. It keeps only a reference, so
// the VideoReader must outlive it; Impl declares reader before source for that.
class ReaderSource final : public FrameSource {
 public:
  explicit ReaderSource(VideoReader& r) : r_(r) {}
  bool Seek(int64_t t) override { return r_.Seek(t); }
  bool Read(VideoFrame& f) override { return r_.Read(f); }

 private:
  VideoReader& r_;
};

}  // namespace

// Cuts the extension only when the last dot comes after the last separator: "C:\v.1\clip.mp4" and
// "C:\v.1\clip" both give "C:\v.1\clip_editado". The result has no extension; the sink reports the
// path it really wrote.
std::wstring VideoEditedStem(const std::wstring& path) {
  const size_t dot = path.find_last_of(L'.');
  const size_t sep = path.find_last_of(L"\\/");
  std::wstring base = path;
  if (dot != std::wstring::npos && (sep == std::wstring::npos || dot > sep)) base = path.substr(0, dot);
  return base + L"_editado";
}

void SetVideoEditorAsk(VideoAskFn fn) { g_ask = fn; }

// Works on the calling thread and does its own COM and Media Foundation start-up, so it needs no
// open editor. On success path is set and message is empty; on failure or cancellation it is the
// other way round. progress may be empty and cancel may be null.
VideoSaveResult SaveTrimmedCopy(const std::wstring& source, const std::wstring& outputStem,
                                const std::vector<CutRange>& cuts, const std::function<void(int)>& progress,
                                const std::atomic<bool>* cancel) {
  VideoSaveResult res;
  const HRESULT co = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  // Only a successful CoInitializeEx may be balanced by CoUninitialize; it fails when the thread
  // already uses another apartment model.
  const bool coStarted = SUCCEEDED(co);
  const bool mfStarted = SUCCEEDED(MFStartup(MF_VERSION, MFSTARTUP_LITE));
  std::wstring written;
  bool cancelled = false;
  {
    VideoReader reader;
    std::unique_ptr<VideoSink> sink;
    if (!mfStarted) {
      res.message = L"Este Windows no tiene Media Foundation";
    } else if (!reader.Open(source)) {
      res.message = L"No se pudo leer el video";
    } else {
      VideoFormat format;
      format.width = reader.width;
      format.height = reader.height;
      format.fps = reader.fps;
      format.bitrate = RecorderRules::Bitrate(reader.width, reader.height, reader.fps);
      const size_t sep = outputStem.find_last_of(L"\\/");
      // A stem without a folder is written to the current directory.
      const std::wstring folder = sep == std::wstring::npos ? std::wstring(L".") : outputStem.substr(0, sep);
      const std::wstring stem = sep == std::wstring::npos ? outputStem : outputStem.substr(sep + 1);
      sink = MakeVideoSink();
      const SinkBeginResult begun = sink->Begin(folder, stem, format);
      switch (begun.status) {
        case SinkBegin::Ok:
          written = begun.path;
          break;
        case SinkBegin::NoMediaFoundation:
          res.message = L"Este Windows no tiene Media Foundation";
          break;
        case SinkBegin::CannotCreate:
          res.message = L"No se pudo crear el archivo nuevo";
          break;
        case SinkBegin::CannotPrepare:
          res.message = L"No se pudo preparar el codificador de video";
          break;
      }
      if (begun.status == SinkBegin::Ok) {
        const size_t w = static_cast<size_t>(reader.width), h = static_cast<size_t>(reader.height);
        std::vector<uint32_t> bottomUp(w * h);
        // The last time written; -1 lets the first frame start at 0.
        int64_t q = -1;
        uint64_t count = 0;
        VideoFrame frame;
        while (reader.Read(frame)) {
          if (cancel && cancel->load()) {
            cancelled = true;
            break;
          }
          const int64_t t = frame.time;
          // Frames inside a cut are still decoded, but neither written nor counted.
          if (CutAt(cuts, t) >= 0) continue;
          // Moves the frame left by the time removed before it: if RemovedBefore gives 2 s, a
          // frame at 5 s is written at 3 s.
          int64_t s = t - RemovedBefore(cuts, t);
          // Keeps output times strictly increasing: with q at 1000, a frame that also lands on
          // 1000 gets 1001, which is 100 ns later.
          if (s <= q) s = q + 1;
          // The copy below reads w * h pixels, so a shorter frame ends the save with an error.
          if (frame.pixels.size() < w * h) {
            res.message = L"Fall\u00f3 la codificaci\u00f3n del video";
            break;
          }
          // The reader's rows run top-down and the sink is given them bottom-up: with h = 3,
          // output row 0 is source row 2.
          for (size_t y = 0; y < h; ++y)
            std::copy_n(frame.pixels.data() + (h - 1 - y) * w, w, bottomUp.data() + y * w);
          const SinkWriteResult wr = sink->Write(bottomUp.data(), s, frame.duration);
          // A skipped frame leaves q, count and the progress as they were.
          if (wr.status == SinkWrite::Skipped) continue;
          // A full stand-in file would be a shortened copy: a failure too.
          if (wr.status != SinkWrite::Ok) {
            res.message = L"Fall\u00f3 la codificaci\u00f3n del video";
            break;
          }
          q = s;
          ++count;
          // Measured on the source's time, so cuts make it jump: 30 s into 120 s is 25. The
          // divisor is at least 1 in case the reader gives no duration, and 99 is the ceiling
          // because the file has yet to be finalized.
          const int64_t percent = std::min<int64_t>(t * 100 / std::max<int64_t>(reader.duration, 1), 99);
          if (progress) progress(static_cast<int>(std::max<int64_t>(percent, 0)));
        }
        // Finalize runs only for a copy that has frames and met no error; when the cuts leave
        // nothing the user gets a message instead of an empty video.
        if (!cancelled && res.message.empty()) {
          if (count == 0)
            res.message = L"No queda nada del video: quita menos";
          else if (FAILED(sink->Finalize()))
            res.message = L"No se pudo cerrar el archivo nuevo";
        }
      }
    }
    // The sink and the reader have to let go of their Media Foundation objects before MFShutdown
    // below, which is also why both live in this inner block.
    sink.reset();
    reader.Close();
  }
  if (mfStarted) MFShutdown();
  if (coStarted) CoUninitialize();
  // A partial copy is never left on purpose: cancelled and failed saves delete what was begun. A
  // cancelled save also gets a message, so an empty path always comes with a text.
  if (cancelled || !res.message.empty()) {
    if (!written.empty()) DeleteFileW(written.c_str());
    if (cancelled && res.message.empty()) res.message = L"No se pudo guardar";
  } else {
    res.path = written;
  }
  return res;
}

// ---- The window ----

struct EditorButton {
  // In client pixels, set by Layout.
  RECT rect{};
  // 1 to 6 are the commands of VideoTimeline::Command, 7 is the save; 0 stands for no button.
  int id = 0;
  // Only the primary button draws its label; the others show just a glyph.
  std::wstring label, tooltip;
  wchar_t glyph = 0;  // 1, 2: the drawn cut icons
  bool primary = false, enabled = false;
};

// The window's side of the editor: layout, painting, input, tooltip and save. What is being edited
// lives in m. All of it belongs to the UI thread; the save thread sees only alive and job.
struct VideoEditor::Impl {
  VideoEditor* owner = nullptr;
  HWND window = nullptr;
  std::wstring path;
  VideoReader reader;
  ReaderSource source{reader};
  VideoTimeline m;
  int saveProgress = 0;
  bool mfUsed = false;
  // Whether kPlayTimer is set, so that SyncTimer does not restart it at every call.
  bool playTimer = false;
  // Turned false when the window or the editor goes. It is shared because a save thread may read
  // it after Impl has been deleted.
  std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
  // The latest save; it stays after the save ends, and Saving and StopSave then read running as
  // false.
  std::shared_ptr<SaveJob> job;
  RECT timeline{}, preview{};
  // Rebuilt by each Layout, so pointers into it do not survive one.
  std::vector<EditorButton> buttons;
  int hovered = 0;
  UniqueFont textFont, smallFont, iconFont;
  // The DPI the fonts were made for and the scale S uses; 0 until the first MakeFonts.
  int fontDpi = 0;
  HWND tip = nullptr;
  std::wstring tipText;
  int tipShownFor = 0;
  // TrackMouseEvent reports one leave per request: WM_MOUSELEAVE clears this and the next move
  // asks again.
  bool trackingLeave = false;

  int Dpi() const {
    const WindowDc dc(window);
    const int d = dc.get() ? GetDeviceCaps(dc.get(), LOGPIXELSY) : 96;
    return d > 0 ? d : 96;
  }
  // Scales a length given for 96 DPI: S(16) is 24 at 144 DPI. Before MakeFonts has run it does not
  // scale.
  int S(int v) const { return static_cast<int>(std::lround(v * (fontDpi > 0 ? fontDpi : 96) / 96.0)); }

  // Cheap to call at every paint: the fonts are made again only when the DPI has changed.
  void MakeFonts() {
    const int dpi = Dpi();
    if (dpi == fontDpi && textFont) return;
    // Has to be set before the fonts are made, since make sizes them through S.
    fontDpi = dpi;
    auto make = [&](int px, int weight, const wchar_t* face) {
      return UniqueFont(CreateFontW(-S(px), 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                    CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, face));
    };
    textFont = make(14, FW_SEMIBOLD, L"Segoe UI");
    smallFont = make(12, FW_NORMAL, L"Segoe UI");
    // Looked up once per process; without Segoe Fluent Icons the icons come from Segoe MDL2
    // Assets.
    static const bool fluent = FontInstalled(L"Segoe Fluent Icons");
    iconFont = make(18, FW_NORMAL, fluent ? L"Segoe Fluent Icons" : L"Segoe MDL2 Assets");
  }

  void Invalidate() {
    if (window) InvalidateRect(window, nullptr, FALSE);
  }
  // Brings the timer in line with m.playing. If SetTimer fails, playTimer stays false and the next
  // call tries again.
  void SyncTimer() {
    if (!window) return;
    if (m.playing && !playTimer) playTimer = SetTimer(window, kPlayTimer, 30, nullptr) != 0;
    if (!m.playing && playTimer) {
      KillTimer(window, kPlayTimer);
      playTimer = false;
    }
  }
  // To be called after a model change that may start or stop playback.
  void After() {
    SyncTimer();
    Invalidate();
  }

  // Places everything upwards from the bottom edge, so extra height goes to the preview. At 96 DPI
  // and 1000 x 700, base is 504, the preview spans y 16 to 488, the timeline 528 to 580 and the
  // buttons 616 to 654. Paint runs it first and MouseDown repeats it.
  void Layout(int W, int H) {
    MakeFonts();
    const int base = H - S(196);
    preview = RECT{S(16), S(16), W - S(16), base - S(16)};
    timeline = RECT{S(16), base + S(24), W - S(16), base + S(76)};
    // Gives the model the same edges that are painted, so TimeX and the mouse positions passed to
    // Press and Drag share one scale.
    m.timelineLeft = timeline.left;
    m.timelineRight = timeline.right;
    buttons.clear();
    const int top = base + S(112), bottom = top + S(38);
    int x = S(16);
    const bool sel = m.HasSelection();
    struct Def {
      int id;
      wchar_t glyph;
      const wchar_t* tip;
      bool enabled;
    };
    // Ids are those m.Command takes. Glyphs 1 and 2 select DrawCutIcon, the others are characters
    // of the icon font. Deleting needs a selection, undo an undo step, and restoring at least one
    // cut.
    const Def defs[6] = {
        {1, static_cast<wchar_t>(m.playing ? 0xE769 : 0xE768),
         m.playing ? L"Pausa (Espacio)" : L"Reproducir (Espacio)", true},
        {2, 1, L"Quitar todo lo anterior al cursor", true},
        {3, 2, L"Quitar todo lo posterior al cursor", true},
        {4, 0xE74D, L"Quitar la selecci\u00f3n (Supr)", sel},
        {5, 0xE7A7, L"Deshacer (Ctrl+Z)", !m.undo.empty()},
        {6, 0xE777, L"Restaurar el video completo", !m.cuts.empty()},
    };
    for (const Def& d : defs) {
      // A wider gap splits the row into play, cutting, and undo with restore. At 96 DPI button 1
      // spans x 16 to 62 and button 2 starts at 68 + 14 = 82.
      if (d.id == 2 || d.id == 5) x += S(14);
      EditorButton b;
      b.rect = RECT{x, top, x + S(46), bottom};
      b.id = d.id;
      b.glyph = d.glyph;
      b.tooltip = d.tip;
      b.enabled = d.enabled;
      buttons.push_back(std::move(b));
      x += S(46) + S(6);
    }
    EditorButton save;
    save.id = 7;
    save.primary = true;
    save.glyph = 0xE74E;
    save.label = m.saving ? FormatW(L"Guardando %d %%", saveProgress) : std::wstring(L"Guardar copia");
    save.tooltip = L"Guardar una copia con los recortes (Ctrl+S)";
    // Without cuts the copy would equal the source, so there is nothing to save.
    save.enabled = !m.saving && !m.cuts.empty();
    int labelW = 0;
    {
      const WindowDc dc(window);
      const HDC mdc = dc.get();
      if (mdc) {
        // The label changes with the progress, so it is measured with the font that will draw it.
        const HGDIOBJ old = SelectObject(mdc, textFont.get());
        SIZE sz{};
        GetTextExtentPoint32W(mdc, save.label.c_str(), static_cast<int>(save.label.size()), &sz);
        labelW = sz.cx;
        SelectObject(mdc, old);
      }
    }
    // Anchored to the right edge and growing to the left: at 96 DPI, a 90 pixel label in a 1000
    // pixel window gives x 830 to 984. The 64 leaves room for the icon and the margins that Paint
    // sets aside.
    save.rect = RECT{W - S(16) - labelW - S(64), top, W - S(16), bottom};
    buttons.push_back(std::move(save));
  }

  // Leaves font selected in dc. DT_NOPREFIX makes an '&' in a file name or message appear as it
  // is.
  void Text(HDC dc, const std::wstring& s, RECT r, COLORREF c, HFONT font, UINT flags) {
    SelectObject(dc, font);
    SetTextColor(dc, c);
    DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &r, flags | DT_NOPREFIX);
  }

  // A small clip with its removed part hatched in red: the left 40 % for button 2, the right 40 %
  // for button 3, and a white cursor line at the border. At 96 DPI the box is 24 wide, so the part
  // is 9 pixels.
  void DrawCutIcon(HDC dc, const EditorButton& b, COLORREF glyph) {
    const int cx = (b.rect.left + b.rect.right) / 2, cy = (b.rect.top + b.rect.bottom) / 2;
    const RECT box{cx - S(12), cy - S(7), cx + S(12), cy + S(7)};
    const int w = box.right - box.left;
    const int edge = b.id == 2 ? box.left + w * 40 / 100 : box.right - w * 40 / 100;
    const RECT removed = b.id == 2 ? RECT{box.left, box.top, edge, box.bottom} : RECT{edge, box.top, box.right, box.bottom};
    Fill(dc, removed, Rgb(150, 52, 56));
    Hatch(dc, removed, Rgb(255, 130, 120), S(5));
    {
      const int saved = SaveDC(dc);
      const UniquePen pen(CreatePen(PS_SOLID, 1, glyph));
      SelectObject(dc, pen.get());
      SelectObject(dc, GetStockObject(NULL_BRUSH));
      RoundRect(dc, box.left, box.top, box.right, box.bottom, S(4), S(4));
      RestoreDC(dc, saved);
    }
    Fill(dc, RECT{edge - 1, box.top - S(3), edge + 1, box.bottom + S(3)}, Rgb(255, 255, 255));
  }

  // Draws the whole window from the model, back to front, onto the given DC. Layout must come
  // first: it sets the rectangles used here and the timeline edges TimeX depends on. WM_PAINT and
  // Render both draw through it.
  void Paint(HDC dc, int W, int H) {
    Layout(W, H);
    SetBkMode(dc, TRANSPARENT);
    Fill(dc, RECT{0, 0, W, H}, Rgb(20, 20, 24));
    Fill(dc, preview, Rgb(0, 0, 0));
    const VideoFrame& f = m.frame;
    // StretchDIBits reads width * height pixels, so a missing or short frame leaves the preview
    // black.
    if (!f.pixels.empty() && f.width > 0 && f.height > 0 &&
        f.pixels.size() >= static_cast<size_t>(f.width) * f.height) {
      const int pw = preview.right - preview.left, ph = preview.bottom - preview.top;
      if (pw > 0 && ph > 0) {
        // The smaller ratio fits the whole picture in without distorting it: 1920 x 1080 in a 968
        // x 472 preview gives k of about 0.437, a width of 839 and black bars of about 64 pixels
        // at each side.
        const double k = std::min(static_cast<double>(pw) / f.width, static_cast<double>(ph) / f.height);
        const int dw = std::max(1, static_cast<int>(f.width * k)), dh = std::max(1, static_cast<int>(f.height * k));
        const int dx = preview.left + (pw - dw) / 2, dy = preview.top + (ph - dh) / 2;
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = f.width;
        // A negative height tells GDI that the rows run from top to bottom.
        bi.bmiHeader.biHeight = -f.height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        SetStretchBltMode(dc, HALFTONE);
        // Windows asks for the brush origin to be set again after choosing HALFTONE, or the dither
        // pattern may be misaligned.
        SetBrushOrgEx(dc, 0, 0, nullptr);
        StretchDIBits(dc, dx, dy, dw, dh, 0, 0, f.width, f.height, f.pixels.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
        if (CutAt(m.cuts, m.cursor) >= 0)
          Text(dc, L"Tramo quitado", RECT{dx + S(10), dy + S(8), dx + dw, dy + S(8) + S(32)}, Rgb(255, 120, 110),
               textFont.get(), DT_SINGLELINE | DT_END_ELLIPSIS);
      }
    }
    const int trackTop = timeline.top + S(18);
    const RECT track{timeline.left, trackTop, timeline.right, timeline.bottom};
    Fill(dc, track, Rgb(103, 88, 214));
    for (const CutRange& c : m.cuts) {
      const int x0 = m.TimeX(c.start);
      // At least one pixel wide, so a very short cut in a long video stays visible.
      const int x1 = std::max(m.TimeX(c.end), x0 + 1);
      const RECT part{x0, track.top, x1, track.bottom};
      Fill(dc, part, Rgb(70, 28, 30));
      Hatch(dc, part, Rgb(190, 70, 70), S(8));
    }
    const COLORREF gold = Rgb(255, 214, 102);
    if (m.HasSelection()) {
      const int xs = m.TimeX(m.selStart), xe = m.TimeX(m.selEnd);
      const int t = track.top - S(3), b = track.bottom + S(3);
      const int lw = S(2);
      Fill(dc, RECT{xs, t, xe, t + lw}, gold);
      Fill(dc, RECT{xs, b - lw, xe, b}, gold);
      // The two handles reach 2 units outside the selection and 4 inside, so they show even when
      // its ends meet.
      Fill(dc, RECT{xs - S(2), t, xs + S(4), b}, gold);
      Fill(dc, RECT{xe - S(4), t, xe + S(2), b}, gold);
    }
    const double seconds = m.duration / 1e7;
    const int step = TickStepSeconds(track.right - track.left, seconds);
    // The 10000 is a tolerance of 1 ms: a video of 9.9995 s still gets its tick at 10 s.
    for (int64_t s = 0; s * kVideoSecond <= m.duration + 10000; s += step) {
      const int x = m.TimeX(s * kVideoSecond);
      Fill(dc, RECT{x, track.top - S(4), x + 1, track.top}, Rgb(90, 90, 100));
      Text(dc, FormatTime(s * kVideoSecond, false), RECT{x + S(3), timeline.top - S(3), x + S(80), track.top},
           Rgb(160, 160, 172), smallFont.get(), DT_SINGLELINE);
    }
    {
      const int x = m.TimeX(m.cursor);
      Fill(dc, RECT{x - S(1), track.top - S(6), x + S(1), track.bottom + S(4)}, Rgb(255, 255, 255));
      const POINT tri[3] = {{x - S(6), track.top - S(8)}, {x + S(6), track.top - S(8)}, {x, track.top - 1}};
      const int saved = SaveDC(dc);
      const UniqueBrush white(CreateSolidBrush(Rgb(255, 255, 255)));
      SelectObject(dc, white.get());
      SelectObject(dc, GetStockObject(NULL_PEN));
      Polygon(dc, tri, 3);
      RestoreDC(dc, saved);
    }
    {
      std::wstring line = FormatTime(m.cursor, true) + L" / " + FormatTime(m.duration, true);
      if (!m.cuts.empty())
        line += L"   \u00b7   resultado: " + FormatTime(m.duration - CutTotal(m.cuts), true);
      const RECT box{timeline.left, timeline.bottom + S(6), timeline.right, timeline.bottom + S(28)};
      Text(dc, line, box, Rgb(235, 235, 240), textFont.get(), DT_SINGLELINE | DT_LEFT);
      if (m.HasSelection())
        Text(dc, L"Selecci\u00f3n " + FormatTime(m.selStart, true) + L" \u2013 " + FormatTime(m.selEnd, true), box,
             Rgb(235, 235, 240), textFont.get(), DT_SINGLELINE | DT_RIGHT);
    }
    for (const EditorButton& b : buttons) {
      // A disabled button never lights up, though hovered may hold its id and its tooltip still
      // appears.
      const bool hot = b.enabled && hovered == b.id;
      COLORREF fill;
      if (b.primary)
        fill = hot ? Rgb(135, 112, 255) : (b.enabled ? Rgb(110, 90, 235) : Rgb(60, 56, 90));
      else
        fill = hot ? Rgb(74, 74, 86) : Rgb(48, 48, 56);
      RoundFill(dc, b.rect, fill, S(18));
      COLORREF glyph = !b.enabled ? Rgb(112, 112, 124) : Rgb(245, 245, 248);
      if (b.id == 4 && hot) glyph = Rgb(255, 140, 130);
      if (b.glyph == 1 || b.glyph == 2) {
        DrawCutIcon(dc, b, glyph);
      } else if (b.primary) {
        const std::wstring g(1, b.glyph);
        Text(dc, g, RECT{b.rect.left + S(14), b.rect.top, b.rect.left + S(40), b.rect.bottom}, glyph,
             iconFont.get(), DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        Text(dc, b.label, RECT{b.rect.left + S(40), b.rect.top, b.rect.right - S(10), b.rect.bottom}, glyph,
             textFont.get(), DT_SINGLELINE | DT_CENTER | DT_VCENTER);
      } else {
        const std::wstring g(1, b.glyph);
        Text(dc, g, b.rect, glyph, iconFont.get(), DT_SINGLELINE | DT_CENTER | DT_VCENTER);
      }
    }
    Text(dc, m.status.empty() ? std::wstring(kVideoHint) : m.status,
         RECT{timeline.left, H - S(34), W - S(16), H - S(8)}, Rgb(150, 150, 162), smallFont.get(),
         DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  }

  // The one entry for buttons and for the keys that match them. The model is handed the clock
  // value and 7 never reaches it.
  void Command(int id) {
    if (id == 7)
      Save();
    else
      m.Command(id, GetTickCount64());
    After();
  }

  // Repeats the checks of the button's enabled state, since Ctrl+S and VideoEditor::Save come here
  // directly. Playback is paused, then the thread gets its own copy of the cuts. m.saving stays
  // true until SaveDone, or is undone here if no thread starts.
  void Save() {
    if (m.saving) return;
    if (m.cuts.empty()) {
      m.status = L"No hay nada que recortar todav\u00eda";
      Invalidate();
      return;
    }
    m.SetPlaying(false, GetTickCount64());
    SyncTimer();
    m.saving = true;
    saveProgress = 0;
    m.status = L"Guardando\u2026";
    Invalidate();
    auto req = std::make_unique<SaveRequest>();
    req->window = window;
    req->alive = alive;
    // A new job for each save, so the cancel flag of an earlier one has no effect.
    job = std::make_shared<SaveJob>();
    req->job = job;
    req->source = path;
    req->stem = VideoEditedStem(path);
    req->cuts = m.cuts;
    // Without the event StopSave could not wait, so no thread is started then. Closing the
    // thread's handle at the end of this method does not stop it; its end is known through done.
    const UniqueHandle thread(job->done ? CreateThread(nullptr, 0, &SaveThread, req.get(), 0, nullptr) : nullptr);
    if (thread) {
      // Only after CreateThread succeeded; otherwise req still owns the request and frees it.
      req.release();  // the thread owns it
    } else {
      job.reset();
      m.saving = false;
      m.status = L"No se pudo guardar";
      Invalidate();
    }
  }

  // Runs on the UI thread when the result message arrives. An empty saved means failure; unsaved
  // then keeps its value, so closing the window still asks.
  void SaveDone(std::wstring message, std::wstring saved) {
    m.saving = false;
    if (saved.empty())
      Log(L"videoedit: the save failed: %ls", message.c_str());
    else
      Log(L"videoedit: saved %ls", saved.c_str());
    if (!saved.empty()) {
      m.unsaved = false;
      m.status = L"Guardado: " + NameOf(saved);
      if (owner && owner->onSaved) owner->onSaved(saved);
    } else {
      m.status = message.empty() ? std::wstring(L"No se pudo guardar") : message;
    }
    Invalidate();
  }

  // Returns 0 outside the buttons. last matters only where rectangles overlap: it picks the button
  // painted on top instead of the first in the row.
  int ButtonAt(POINT pt, bool last) const {
    int found = 0;
    for (const EditorButton& b : buttons) {
      if (PtInRect(&b.rect, pt)) {
        found = b.id;
        if (!last) return found;
      }
    }
    return found;
  }

  // Also stops a pending timer, so a tip that was still waiting does not appear later.
  void HideTip() {
    if (window) KillTimer(window, kTipTimer);
    if (tip) ShowWindow(tip, SW_HIDE);
    tipShownFor = 0;
  }

  void ShowTip() {
    // SetTimer repeats, and the tip is wanted once.
    if (window) KillTimer(window, kTipTimer);
    const EditorButton* btn = nullptr;
    for (const EditorButton& b : buttons)
      if (b.id == hovered) btn = &b;
    if (!btn || btn->tooltip.empty() || !window) return;
    // Made on first use and then only hidden and shown. It is owned by the editor window, never
    // takes the focus and lets the mouse through, so the button beneath does not lose its hover.
    if (!tip)
      tip = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_TOPMOST, kTipClass, L"",
                            WS_POPUP, 0, 0, 1, 1, window, nullptr, GetModuleHandleW(nullptr), this);
    if (!tip) return;
    tipText = btn->tooltip;
    SIZE sz{};
    {
      const WindowDc dc(tip);
      const HGDIOBJ old = SelectObject(dc.get(), smallFont.get());
      GetTextExtentPoint32W(dc.get(), tipText.c_str(), static_cast<int>(tipText.size()), &sz);
      SelectObject(dc.get(), old);
    }
    const int w = sz.cx + S(22), h = sz.cy + S(14);
    POINT under{(btn->rect.left + btn->rect.right) / 2, btn->rect.bottom + S(6)};
    POINT above{under.x, btn->rect.top - S(6)};
    ClientToScreen(window, &under);
    ClientToScreen(window, &above);
    // Centred below the button and kept 4 pixels inside the work area: on a monitor ending at
    // 1920, a tip 200 wide wanted at 1800 moves to 1716. The left limit is applied last and wins
    // for a tip wider than the monitor. If the bottom does not fit, it goes above the button.
    int x = under.x - w / 2, y = under.y;
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    if (GetMonitorInfoW(MonitorFromPoint(under, MONITOR_DEFAULTTONEAREST), &mi)) {
      x = std::min<int>(x, mi.rcWork.right - 4 - w);
      x = std::max<int>(x, mi.rcWork.left + 4);
      if (y + h > mi.rcWork.bottom) y = above.y - h;
    }
    // The system owns the region after this call, so it must not be deleted here.
    SetWindowRgn(tip, CreateRoundRectRgn(0, 0, w + 1, h + 1, S(12), S(12)), FALSE);
    SetWindowPos(tip, HWND_TOPMOST, x, y, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(tip, nullptr, TRUE);
    UpdateWindow(tip);
    tipShownFor = hovered;
  }

  // Keys that go through Command return at once because Command already ends in After; the others
  // change the model directly and reach After below the switch. Unknown keys change nothing.
  LRESULT Key(WPARAM vk) {
    const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    switch (vk) {
      case VK_SPACE:
        Command(1);
        return 0;
      case VK_ESCAPE:
        m.ClearSelection();
        break;
      case VK_HOME:
        m.Home();
        break;
      case VK_END:
        m.End();
        break;
      case VK_LEFT:
        m.StepBy(-m.Step(shift));
        break;
      case VK_RIGHT:
        m.StepBy(m.Step(shift));
        break;
      case VK_DELETE:
        Command(4);
        return 0;
      case 'I':
        m.MarkIn();
        break;
      case 'O':
        m.MarkOut();
        break;
      case 'S':
        if (ctrl) Save();
        break;
      case 'Z':
        if (ctrl) Command(5);
        break;
      default:
        return 0;
    }
    After();
    return 0;
  }

  // The buttons as they are now: a key may have changed what is enabled
  // since the last paint laid them out.
  void Relayout() {
    RECT rc{};
    if (window && GetClientRect(window, &rc)) Layout(rc.right, rc.bottom);
  }

  void MouseDown(POINT pt) {
    SetFocus(window);
    Relayout();
    const int id = ButtonAt(pt, false);
    if (id != 0) {
      HideTip();
      // A disabled button swallows the click, so it does not fall through to the timeline.
      for (const EditorButton& b : buttons)
        if (b.id == id) {
          if (b.enabled) Command(id);
          break;
        }
      return;
    }
    // Accepts presses up to 8 units outside the timeline, which makes its ends and the cursor
    // easier to grab.
    RECT grown = timeline;
    InflateRect(&grown, S(8), S(8));
    if (!PtInRect(&grown, pt)) return;
    // Keeps moves and the button release coming here when the drag leaves the window; MouseUp
    // gives the capture back.
    SetCapture(window);
    m.Press(pt.x);
    After();
  }

  void MouseMove(POINT pt) {
    // During a drag the buttons do not react, even with the pointer over them.
    if (m.dragMode != 0) {
      m.Drag(pt.x);
      After();
      return;
    }
    const int now = ButtonAt(pt, true);
    if (now != hovered) {
      hovered = now;
      HideTip();
      // Each change of button starts the 350 ms again, so sweeping across the row shows no tips.
      if (hovered != 0) SetTimer(window, kTipTimer, 350, nullptr);
      Invalidate();
    }
    if (!trackingLeave) {
      TRACKMOUSEEVENT tme{};
      tme.cbSize = sizeof(tme);
      tme.dwFlags = TME_LEAVE;
      tme.hwndTrack = window;
      trackingLeave = TrackMouseEvent(&tme) != FALSE;
    }
  }

  void MouseUp() {
    // A press that started no drag took no capture that would have to be released.
    if (m.dragMode == 0) return;
    ReleaseCapture();
    m.Release();
    Invalidate();
  }
};

namespace {

LRESULT CALLBACK TipProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  // Null before WM_NCCREATE and after WM_NCDESTROY; painting then falls back to a plain box
  // without text.
  auto* impl = reinterpret_cast<VideoEditor::Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_NCHITTEST:
      // Passes the mouse on to the window beneath.
      return HTTRANSPARENT;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      const HDC dc = BeginPaint(hwnd, &ps);
      RECT rc;
      GetClientRect(hwnd, &rc);
      const int e = impl ? impl->S(12) : 12;
      const UniqueBrush bg(CreateSolidBrush(RGB(36, 36, 44)));
      FillRect(dc, &rc, bg.get());
      const UniquePen pen(CreatePen(PS_SOLID, 1, RGB(100, 86, 200)));
      const int saved = SaveDC(dc);
      SelectObject(dc, pen.get());
      SelectObject(dc, GetStockObject(NULL_BRUSH));
      RoundRect(dc, rc.left, rc.top, rc.right, rc.bottom, e, e);
      if (impl) {
        SelectObject(dc, impl->smallFont.get());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(240, 240, 245));
        DrawTextW(dc, impl->tipText.c_str(), static_cast<int>(impl->tipText.size()), &rc,
                  DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
      }
      RestoreDC(dc, saved);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Takes Impl from the creation parameter and keeps it in the window's user data. Without one, as
// in messages before WM_NCCREATE or after the destructor has cleared it, Windows handles the
// message.
LRESULT CALLBACK EdProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    auto* impl = static_cast<VideoEditor::Impl*>(cs->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl));
    // Set here rather than after CreateWindowExW, because messages sent during creation already
    // use it.
    if (impl) impl->window = hwnd;
  }
  auto* s = reinterpret_cast<VideoEditor::Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!s) return DefWindowProcW(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      const HDC dc = BeginPaint(hwnd, &ps);
      RECT rc;
      GetClientRect(hwnd, &rc);
      const int w = std::max<int>(rc.right, 1), h = std::max<int>(rc.bottom, 1);
      // Painted into a bitmap and copied in one go; together with WM_ERASEBKGND doing nothing this
      // avoids flicker.
      const UniqueMemoryDc mem(CreateCompatibleDC(dc));
      const UniqueBitmap bmp(CreateCompatibleBitmap(dc, w, h));
      if (mem && bmp) {
        const HGDIOBJ old = SelectObject(mem.get(), bmp.get());
        s->MakeFonts();
        SelectObject(mem.get(), s->textFont.get());
        s->Paint(mem.get(), w, h);
        BitBlt(dc, 0, 0, w, h, mem.get(), 0, 0, SRCCOPY);
        // bmp is deleted before mem, and GDI does not delete a bitmap that is still selected.
        SelectObject(mem.get(), old);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      s->Invalidate();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(lp);
      mmi->ptMinTrackSize.x = 900;
      mmi->ptMinTrackSize.y = 520;
      return 0;
    }
    case WM_CLOSE: {
      // Asks only for cuts that are neither saved nor being saved. Any answer but yes keeps the
      // window. Closing during a save does not cancel it: the thread finishes the file by itself,
      // and only StopSave cancels.
      if (s->m.unsaved && !s->m.saving) {
        const VideoAskFn ask = g_ask.load();
        const wchar_t* text = L"Hay recortes sin guardar. \u00bfCerrar sin guardarlos?";
        const UINT type = MB_YESNO | MB_ICONQUESTION;
        const int answer = ask ? ask(hwnd, text, L"Editor de video", type) : MessageBoxW(hwnd, text, L"Editor de video", type);
        if (answer != IDYES) return 0;
      }
      DestroyWindow(hwnd);
      return 0;
    }
    case WM_DESTROY:
      // First of all, so the save thread stops preparing results for this window.
      s->alive->store(false);
      KillTimer(hwnd, kPlayTimer);
      KillTimer(hwnd, kTipTimer);
      s->playTimer = false;
      if (s->tip) {
        DestroyWindow(s->tip);
        s->tip = nullptr;
      }
      return 0;
    // The last message of the window. Clearing window keeps the destructor from destroying it a
    // second time. onClosed is posted, not called: a handler that deletes the editor would
    // otherwise destroy the very function being run.
    case WM_NCDESTROY: {
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      s->window = nullptr;
      if (s->owner && s->owner->onClosed) PostToUi(s->owner->onClosed);
      return DefWindowProcW(hwnd, msg, wp, lp);
    }
    case WM_TIMER:
      if (wp == kPlayTimer) {
        s->m.Tick(GetTickCount64());
        // Tick may end playback; After then stops the timer.
        s->After();
      } else if (wp == kTipTimer) {
        s->ShowTip();
      }
      return 0;
    case WM_KEYDOWN:
      return s->Key(wp);
    case WM_LBUTTONDOWN:
      s->MouseDown(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      return 0;
    case WM_MOUSEMOVE:
      s->MouseMove(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      return 0;
    case WM_LBUTTONUP:
      s->MouseUp();
      return 0;
    case WM_MOUSELEAVE:
      s->trackingLeave = false;
      if (s->hovered != 0) {
        s->hovered = 0;
        s->Invalidate();
      }
      s->HideTip();
      return 0;
    case kMsgVideoSaveProgress:
      // The number comes from a message, so it is forced into 0 to 99 before it is shown.
      s->saveProgress = static_cast<int>(std::clamp<WPARAM>(wp, 0, 99));
      s->Invalidate();
      return 0;
    case kMsgVideoSaveResult: {
      // Any program can post this number: only strings the save thread
      // registered are taken (and freed).
      auto* message = reinterpret_cast<std::wstring*>(wp);
      auto* saved = reinterpret_cast<std::wstring*>(lp);
      // Both are taken separately, so if only one is registered it is still freed below although
      // the message is ignored.
      const bool hasMessage = message && TakePayload(message);
      const bool hasPath = saved && TakePayload(saved);
      std::unique_ptr<std::wstring> ownMessage(hasMessage ? message : nullptr);
      std::unique_ptr<std::wstring> ownPath(hasPath ? saved : nullptr);
      if (!hasMessage || !hasPath) return 0;
      s->SaveDone(std::move(*ownMessage), std::move(*ownPath));
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// The static initializer runs once per process, so opening further editors does not register
// again.
void RegisterClasses() {
  static const bool done = [] {
    const HINSTANCE inst = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &EdProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconW(inst, MAKEINTRESOURCEW(1));
    wc.lpszClassName = kClass;
    RegisterClassExW(&wc);
    WNDCLASSEXW tc{};
    tc.cbSize = sizeof(tc);
    tc.lpfnWndProc = &TipProc;
    tc.hInstance = inst;
    tc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    tc.lpszClassName = kTipClass;
    RegisterClassExW(&tc);
    return true;
  }();
  (void)done;
}

}  // namespace

// The model keeps a pointer to source inside Impl, which stays at its heap address for the
// editor's lifetime. The 15 fps hold until Open reads the real rate.
VideoEditor::VideoEditor() : impl_(std::make_unique<Impl>()) {
  impl_->owner = this;
  impl_->m.fps = 15;
  impl_->m.source = &impl_->source;
}

// Clearing the user data first cuts EdProc off from Impl, so destroying the window here does not
// report onClosed. WM_DESTROY is not handled either, which is why alive and the tip are dealt with
// here. The reader closes before Media Foundation is released. A running save is not waited for;
// call StopSave first if it must end.
VideoEditor::~VideoEditor() {
  impl_->alive->store(false);
  if (impl_->window) {
    const HWND w = impl_->window;
    SetWindowLongPtrW(w, GWLP_USERDATA, 0);
    impl_->window = nullptr;
    if (impl_->tip) DestroyWindow(impl_->tip);
    impl_->tip = nullptr;
    DestroyWindow(w);
  }
  impl_->reader.Close();
  if (impl_->mfUsed) ReleaseMediaFoundation();
}

// Returns false if Media Foundation, the file or the window fails. Media Foundation is acquired
// once per editor and kept after a failure, until the destructor releases it.
bool VideoEditor::Open(const std::wstring& path) {
  Impl& s = *impl_;
  if (!s.mfUsed) {
    if (!AcquireMediaFoundation()) return false;
    s.mfUsed = true;
  }
  if (!s.reader.Open(path)) {
    Log(L"videoedit: cannot open %ls", path.c_str());
    return false;
  }
  s.path = path;
  const int64_t c = s.reader.duration;
  int64_t g = 0;
  // The container's length can be off, so the last 4 s are read to find where the last frame ends:
  // for a stated 60 s, reading starts at 56 s. 4000 reads is the upper limit. If the seek fails g
  // stays 0, and TrueLength decides from both values.
  if (s.reader.Seek(std::max<int64_t>(c - 4 * kVideoSecond, 0))) {
    VideoFrame f;
    for (int i = 0; i < 4000 && s.reader.Read(f); ++i) g = f.time + f.duration;
  }
  s.m.duration = TrueLength(c, g);
  // The probe left the reader at the end.
  s.reader.Seek(0);
  Log(L"videoedit: length %.3f s (container says %.3f s)", s.m.duration / 1e7, c / 1e7);
  s.m.fps = s.reader.fps;
  RegisterClasses();
  const std::wstring title = L"Editor de video \u00b7 " + NameOf(path);
  int sysDpi = 96;
  {
    const WindowDc dc(nullptr);
    if (dc.get()) sysDpi = GetDeviceCaps(dc.get(), LOGPIXELSY);
  }
  // There is no window to ask yet, so the screen's DPI sets the size: 1250 x 875 at 120 DPI.
  const int w = MulDiv(1000, sysDpi, 96), h = MulDiv(700, sysDpi, 96);
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // Centres the window in the work area: 1920 wide with a 1000 wide window gives x = 460. A window
  // larger than the area starts at its top left corner, so the title bar stays reachable.
  const int freeX = (work.right - work.left) - w, freeY = (work.bottom - work.top) - h;
  const int x = freeX < 2 ? work.left : work.left + freeX / 2;
  const int y = freeY < 2 ? work.top : work.top + freeY / 2;
  const HWND hwnd = CreateWindowExW(0, kClass, title.c_str(), WS_OVERLAPPEDWINDOW, x, y, w, h, nullptr, nullptr,
                                    GetModuleHandleW(nullptr), &s);
  if (!hwnd) return false;
  s.m.Show(0);
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
  return true;
}

HWND VideoEditor::Window() const { return impl_->window; }

// Follows the thread, not m.saving, which drops only once the result message has been handled.
bool VideoEditor::Saving() const { return impl_->job && impl_->job->running.load(); }

// True when no save runs or the thread ended within ms; after a timeout the request to cancel
// stays in force. The thread looks at cancel once per frame it reads. Its messages are posted, not
// sent, so waiting here on the UI thread does not block them.
bool VideoEditor::StopSave(DWORD ms) {
  const std::shared_ptr<SaveJob> job = impl_->job;
  if (!job || !job->running.load()) return true;
  job->cancel = true;
  return WaitForSingleObject(job->done.get(), ms) == WAIT_OBJECT_0;
}

VideoTimeline& VideoEditor::Model() { return impl_->m; }

void VideoEditor::Save() { impl_->Save(); }

// Paints the editor at the given size without needing a window and returns w * h pixels, top row
// first; empty for a size below 1 or when GDI fails. Layout runs for this size too, so the button
// and timeline positions stay those of the picture until the next paint or click.
std::vector<uint32_t> VideoEditor::Render(int w, int h) {
  std::vector<uint32_t> out;
  if (w <= 0 || h <= 0) return out;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const UniqueBitmap bmp(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  const UniqueMemoryDc mem(CreateCompatibleDC(nullptr));
  if (!bmp || !mem || !bits) return out;
  const HGDIOBJ old = SelectObject(mem.get(), bmp.get());
  impl_->MakeFonts();
  SelectObject(mem.get(), impl_->textFont.get());
  impl_->Paint(mem.get(), w, h);
  // GDI may still hold drawing calls in its batch; they must be finished before the bits are read
  // directly.
  GdiFlush();
  out.assign(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + static_cast<size_t>(w) * h);
  SelectObject(mem.get(), old);
  return out;
}
