/*
 * Builds one tall image from a scrolling area by turning the wheel, grabbing the same rectangle
 * again and appending the rows that came into view. Start passes a Request to a worker thread,
 * where Run gathers the stitch and Save writes it as a PNG; the result then goes to the callback
 * through PostToUi. Within Run, ScrollAndGrab waits for the view to settle, FindScrollOffset
 * measures how far it moved and AppendRows adds that many rows. Run reaches the screen, the wheel,
 * the waits and the Esc key only through ScrollEnv, so it can be driven without a real screen.
 */
#include "capture/scroll_shot.h"

#include <emmintrin.h>
#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "base/unique_handle.h"
#include "base/util.h"

namespace ScrollShot {

namespace {

class RealEnv : public ScrollEnv {
 public:
  bool Grab(const RECT& rect, Capture::Image& out) override { return GrabRect(rect, out); }
  void Wheel(const RECT& rect, int notches) override {
    // The cursor is put in the middle of the area so that the wheel acts on what lies there. A
    // negative delta scrolls down; three notches are -360, passed as the wrapped DWORD 0xFFFFFE98
    // and read back as signed.
    SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    mouse_event(MOUSEEVENTF_WHEEL, 0, 0, static_cast<DWORD>(-WHEEL_DELTA * notches), 0);
  }
  void Sleep(DWORD ms) override { ::Sleep(ms); }
  // The sign bit tells that the key is down at this moment, whichever window has the focus.
  bool EscDown() override { return GetAsyncKeyState(VK_ESCAPE) < 0; }
};

inline int Red(uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
inline int Green(uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
inline int Blue(uint32_t p) { return static_cast<int>(p & 0xFF); }

bool SameSize(const Capture::Image& a, const Capture::Image& b) {
  return a.width == b.width && a.height == b.height;
}

// The size must match exactly, since the row pointers elsewhere are computed from width and height
// without further checks.
bool Valid(const Capture::Image& a) {
  return a.width > 0 && a.height > 0 &&
         a.pixels.size() == static_cast<size_t>(a.width) * static_cast<size_t>(a.height);
}

// Luma variance of rows c ... c + b - 1 of the image, sampled on every 3rd
// row and 7th column.
double BandVariance(const Capture::Image& img, int c, int b) {
  double sum = 0, squares = 0;
  long long count = 0;
  for (int y = c; y < c + b; y += 3) {
    const uint32_t* row = img.pixels.data() + static_cast<size_t>(y) * img.width;
    for (int x = 0; x < img.width; x += 7) {
      const double l = (Red(row[x]) + Green(row[x]) + Blue(row[x])) / 3.0;
      sum += l;
      squares += l * l;
      ++count;
    }
  }
  if (count == 0) return 0;
  const double mean = sum / count;
  // The mean of the squares less the square of the mean: 0 for a flat band, and 16256.25 when half
  // the samples are black and half white.
  return squares / count - mean * mean;
}

}  // namespace

std::unique_ptr<ScrollEnv> MakeRealEnv() { return std::make_unique<RealEnv>(); }

bool GrabRect(const RECT& rect, Capture::Image& out) { return Capture::Grab(rect, false, out); }

// Ranges from 0 to 765; alpha does not count.
int PixelDiff(uint32_t p, uint32_t q) {
  return std::abs(Red(p) - Red(q)) + std::abs(Green(p) - Green(q)) + std::abs(Blue(p) - Blue(q));
}

double MeanPixelDiff(const Capture::Image& a, const Capture::Image& b) {
  // Images of different sizes must never pass for alike, so the value lies far above every
  // threshold used here.
  if (!SameSize(a, b)) return 1000000000.0;
  if (!Valid(a) || !Valid(b)) return 0;
  long long sum = 0, count = 0;
  // Sparse samples are enough and small changes drown in the average. In an 800 x 600 area there
  // are 32000 samples; a blinking caret 2 wide and 18 high touches at most 6 of them, at most 0.14
  // on average, under the 0.4 at which ScrollAndGrab calls the view still.
  for (int y = 0; y < a.height; y += 3) {
    const uint32_t* ra = a.pixels.data() + static_cast<size_t>(y) * a.width;
    const uint32_t* rb = b.pixels.data() + static_cast<size_t>(y) * b.width;
    for (int x = 0; x < a.width; x += 5) {
      sum += PixelDiff(ra[x], rb[x]);
      ++count;
    }
  }
  return count ? static_cast<double>(sum) / static_cast<double>(count) : 0.0;
}

namespace {

// Every 3rd pixel of each row, alpha cleared, packed: the shift search reads
// only these, and packed rows let it compare four pixels at a time.
std::vector<uint32_t> Every3rdColumn(const Capture::Image& img, int fromRow, int rows, int cols) {
  std::vector<uint32_t> out(static_cast<size_t>(rows) * cols);
  for (int y = 0; y < rows; ++y) {
    const uint32_t* src = img.pixels.data() + static_cast<size_t>(fromRow + y) * img.width;
    uint32_t* dst = out.data() + static_cast<size_t>(y) * cols;
    // Alpha has to be cleared here because RowDiff's vector sum takes in all four bytes of a
    // pixel.
    for (int k = 0; k < cols; ++k) dst[k] = src[k * 3] & 0x00FFFFFFu;
  }
  return out;
}

// The sum of PixelDiff over n packed pixels (alpha already cleared).
uint64_t RowDiff(const uint32_t* p, const uint32_t* q, int n) {
  __m128i acc = _mm_setzero_si128();
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i));
    // The instruction yields one sum for each 8-byte half, so two 64-bit totals build up and are
    // joined after the loop. The remaining 0 to 3 pixels are added one by one.
    acc = _mm_add_epi64(acc, _mm_sad_epu8(a, b));
  }
  uint64_t sum = static_cast<uint64_t>(_mm_cvtsi128_si64(acc)) +
                 static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc)));
  for (; i < n; ++i) sum += static_cast<uint64_t>(PixelDiff(p[i], q[i]));
  return sum;
}

}  // namespace

// Looks for the shift j at which row y of b equals row y + j of a, meaning the content moved up by
// j rows. A band of rows from b is slid down over a, and the shift with the smallest difference
// wins if it is good enough; -1 means no match.
int FindScrollOffset(const Capture::Image& a, const Capture::Image& b) {
  if (!SameSize(a, b) || !Valid(a) || !Valid(b)) return -1;
  const int h = a.height, w = a.width;
  if (h < 80) return -1;
  const int band = h < 480 ? h / 5 : 96;
  // Rounded up so that the last sampled column still exists: w = 10 gives 4 columns, the last at x
  // = 9.
  const int cols = (w + 2) / 3;
  std::vector<uint32_t> packedA;
  // Later starts are tried only when an earlier band was flat or matched badly. The start also
  // limits the shift: with h = 1000 and a band of 96, row 350 can find shifts up to 554 and row
  // 200 up to 704.
  static const float kStarts[3] = {0.35f, 0.55f, 0.2f};
  for (float f : kStarts) {
    const int c = static_cast<int>(f * static_cast<float>(h));
    if (c + band >= h) continue;
    // A nearly plain band would match almost anywhere and give a false shift.
    if (BandVariance(b, c, band) < 150.0) continue;
    if (packedA.empty()) packedA = Every3rdColumn(a, 0, h, cols);
    const std::vector<uint32_t> packedB = Every3rdColumn(b, c, band, cols);
    uint64_t best = ~0ull;
    long long bestSamples = 0;
    int bestShift = -1;
    for (int j = 1; j <= h - c - band; ++j) {
      uint64_t sum = 0;
      long long samples = 0;
      bool abandoned = false;
      for (int y = 0; y < band; y += 2) {
        // The sum can only grow, so a candidate that has reached the best so far cannot win. This
        // saves most of the work, and on a tie the smaller shift stays.
        if (sum >= best) {
          abandoned = true;
          break;
        }
        sum += RowDiff(packedB.data() + static_cast<size_t>(y) * cols,
                       packedA.data() + static_cast<size_t>(c + y + j) * cols, cols);
        samples += cols;
      }
      if (!abandoned && sum < best) {
        best = sum;
        bestSamples = samples;
        bestShift = j;
      }
    }
    // The smallest sum is still only the least bad one; it counts as a match when the average
    // difference per sampled pixel is under 14 of 765.
    if (bestShift > 0 && bestSamples > 0 &&
        static_cast<double>(best) / static_cast<double>(bestSamples) < 14.0)
      return bestShift;
  }
  return -1;
}

bool ScrollAndGrab(ScrollEnv& env, const RECT& rect, int notches, Capture::Image& out) {
  env.Wheel(rect, notches);
  env.Sleep(220);
  Capture::Image scratch;
  if (!env.Grab(rect, scratch)) return false;
  // Smooth scrolling goes on after the wheel event, so grabs repeat until two in a row are alike.
  // After 14 rounds, about 1.5 seconds of waiting, the last grab is used even if the view still
  // moves.
  for (int i = 0; i < 14; ++i) {
    env.Sleep(90);
    if (!env.Grab(rect, out)) return false;
    if (MeanPixelDiff(scratch, out) < 0.4) break;
    scratch = out;
  }
  return true;
}

bool PastLimits(int64_t rows, int64_t width) { return rows > kMaxRows || rows * width * 4 > kMaxBytes; }

// Growing by at least a quarter keeps long stitches from being copied at every append: 4,000,000
// pixels held and 4,400,000 needed reserve 5,000,000.
size_t StitchCapacity(size_t held, size_t needed) {
  return std::max(needed, held + held / 4);
}

// Takes the last rows of the view, since scrolling down reveals new content at the bottom. The two
// images must be distinct, because a vector cannot insert a range of itself.
void AppendRows(Capture::Image& stitched, const Capture::Image& from, int rows) {
  if (rows <= 0 || from.width != stitched.width || !Valid(from)) return;
  rows = std::min(rows, from.height);
  const size_t add = static_cast<size_t>(rows) * static_cast<size_t>(from.width);
  const size_t held = stitched.pixels.size();
  if (held + add > stitched.pixels.capacity())
    stitched.pixels.reserve(StitchCapacity(held, held + add));
  const auto first = from.pixels.end() - static_cast<ptrdiff_t>(add);
  stitched.pixels.insert(stitched.pixels.end(), first, from.pixels.end());
  stitched.height = static_cast<int32_t>(stitched.pixels.size() / static_cast<size_t>(stitched.width));
}

Stitch Run(ScrollEnv& env, const RECT& rect) {
  Stitch out;
  env.Sleep(250);
  Capture::Image first;
  if (!env.Grab(rect, first) || !Valid(first)) {
    out.message = L"No se pudo capturar la pantalla";
    return out;
  }
  const int H = first.height, W = first.width;
  Capture::Image current;
  // This first single notch serves as the measurement: its shift d tells how many rows one notch
  // moves.
  if (!ScrollAndGrab(env, rect, 1, current)) {
    // Nothing can be said about the view without a second grab; the user
    // still learns why nothing was saved.
    out.message = L"No se pudo capturar la pantalla";
    return out;
  }
  int d = FindScrollOffset(first, current);
  // Without a usable shift the first grab becomes the result, and the difference between the grabs
  // chooses the message: almost none means the area does not scroll, more means the match failed.
  if (d <= 1) {
    out.message = MeanPixelDiff(first, current) < 1.0
                      ? L"El \u00e1rea no se desplaza: se guard\u00f3 una captura normal"
                      : L"No se pudo alinear el desplazamiento: se guard\u00f3 una captura normal";
    out.image = std::move(first);
    return out;
  }
  Capture::Image& stitched = out.image;
  stitched.width = W;
  stitched.height = H;
  stitched.pixels = std::move(first.pixels);
  AppendRows(stitched, current, d);
  Capture::Image previous = std::move(current);
  // Aims at a step of 55 % of the height so that successive views overlap enough to be matched. H
  // = 1000 and d = 100 give 5 notches, or 500 rows; d = 700 gives 0, raised to 1.
  const int notches = std::clamp(static_cast<int>(H * 0.55 / d), 1, 12);
  int64_t total = static_cast<int64_t>(H) + d;
  for (;;) {
    // Tested before each scroll, so the last append may pass the limit by one step. The stitch
    // gathered so far is kept.
    if (PastLimits(total, W)) break;
    if (env.EscDown()) {
      out.message = L"Captura cancelada";
      // The emptied image is what makes Save write no file and hand back only the message.
      out.image = Capture::Image{};
      break;
    }
    if (!ScrollAndGrab(env, rect, notches, current)) break;
    // A view that no longer changes is taken as the end of the content and finishes the stitch
    // without a message.
    if (MeanPixelDiff(previous, current) < 0.6) break;
    d = FindScrollOffset(previous, current);
    if (d < 1) {
      out.message = L"Se detuvo: no se pudo alinear una parte";
      break;
    }
    AppendRows(stitched, current, d);
    total += d;
    // The swap makes the new view the next reference without copying its pixels.
    std::swap(previous, current);
  }
  return out;
}

std::wstring LongStem(const SYSTEMTIME& t) {
  wchar_t buf[64];
  swprintf(buf, sizeof(buf) / sizeof(buf[0]), L"Captura larga %04d-%02d-%02d %02d%02d%02d",
           t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
  return buf;
}

Result Save(const Stitch& stitch, const std::wstring& folder, const SYSTEMTIME& now) {
  Result res;
  res.message = stitch.message;
  const Capture::Image& image = stitch.image;
  // Covers a cancelled run and a failed first grab, whose message passes through unchanged.
  if (image.width <= 0 || image.pixels.empty()) return res;
  std::wstring path;
  if (!folder.empty()) {
    // The result is not tested because the call also fails when the folder already exists.
    CreateDirectoryW(folder.c_str(), nullptr);
    path = Capture::SavePngAsNew(image, folder, LongStem(now));
  }
  if (path.empty()) {
    res.message = L"No se pudo guardar la captura";
    return res;
  }
  res.thumbnail = LoadFile(path, 96);
  // A message from Run, such as an early stop, takes precedence over the size text.
  if (res.message.empty()) {
    wchar_t msg[96];
    swprintf(msg, sizeof(msg) / sizeof(msg[0]), L"Captura larga de %d \u00d7 %d", image.width,
             static_cast<int>(image.pixels.size() / static_cast<size_t>(image.width)));
    res.message = msg;
  }
  res.path = std::move(path);
  return res;
}

namespace {

std::atomic<bool> g_failThreads{false};

struct Request {
  RECT rect{};
  ShotCallback callback;
};

DWORD WINAPI Worker(void* param) {
  // Takes ownership at once, so the request is freed on return.
  std::unique_ptr<Request> req(static_cast<Request*>(param));
  const HRESULT co = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  Result res;
  {
    RealEnv env;
    Stitch stitch = Run(env, req->rect);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    res = Save(stitch, ScreenshotsFolder(), now);
  }
  // Only a successful CoInitializeEx may be balanced. The block above has already released the
  // stitch and its pixels by this point.
  if (SUCCEEDED(co)) CoUninitialize();
  PostToUi([cb = std::move(req->callback), res = std::move(res)]() {
    if (cb) cb(res.path, res.thumbnail, res.message);
  });
  return 0;
}

}  // namespace

void FailThreadsForTest(bool fail) { g_failThreads = fail; }

void Start(const RECT& rect, ShotCallback callback) {
  auto req = std::make_unique<Request>();
  req->rect = rect;
  // Copied rather than moved, because the failure branch below still needs the callback; there it
  // runs directly, before Start returns.
  req->callback = callback;
  UniqueHandle thread(g_failThreads ? nullptr : CreateThread(nullptr, 0, &Worker, req.get(), 0, nullptr));
  if (!thread) {
    if (callback) callback(std::wstring(), nullptr, L"No se pudo iniciar la captura");
    return;
  }
  // The worker may have finished and deleted the request already, so after the thread starts the
  // pointer may only be let go, not read. Closing the thread handle on return does not stop the
  // thread.
  req.release();  // the thread owns it now
}

}  // namespace ScrollShot
