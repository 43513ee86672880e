#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/util.h"
#include "notch/notifications/toast_pictures.h"
#include "support/test_support.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

TEST(ToastImageSource, OnlyWebAddressesAndLocalDrivePaths) {
  using K = ToastImageTarget::Kind;
  struct Case {
    const wchar_t* source;
    K kind;
    const wchar_t* value;
  } cases[] = {
      {L"file:///C:/Users/Public/Pictures/Avatar%20Ana.png", K::File,
       L"C:\\Users\\Public\\Pictures\\Avatar Ana.png"},
      {L"FILE:///d:/x.png", K::File, L"d:\\x.png"},
      {L"C:\\ProgramData\\Fabrikam\\backup.png", K::File, L"C:\\ProgramData\\Fabrikam\\backup.png"},
      {L"http://127.0.0.1/a.png", K::Web, L"http://127.0.0.1/a.png"},
      {L"HTTPS://img.contoso.invalid/a.png", K::Web, L"HTTPS://img.contoso.invalid/a.png"},
      {L"ms-appx:///Assets/CalendarLogo.png", K::None, L""},
      {L"Assets/Send.png", K::None, L""},
      {L"", K::None, L""},
      {L"C:", K::None, L""},
      {L"C:x.png", K::None, L""},
      {L"ftp://host/x.png", K::None, L""},
      // Network and device paths: opening one would send the user's
      // credentials to that host.
      {L"\\\\host\\share\\x.png", K::None, L""},
      {L"file://///host/share/x.png", K::None, L""},
      {L"file:///%5C%5Chost%5Cshare%5Cx.png", K::None, L""},
      {L"\\\\?\\C:\\x.png", K::None, L""},
      {L"\\\\.\\pipe\\x", K::None, L""},
      {L"\\x.png", K::None, L""},
  };
  for (const Case& c : cases) {
    ToastImageTarget t = ResolveToastImageSource(c.source);
    EXPECT_EQ(t.kind, c.kind) << c.source;
    EXPECT_EQ(t.value, c.value) << c.source;
  }
}

TEST(ToastImageSource, CoverGeometry) {
  uint32_t W, H;
  ToastCoverSize(200, 100, 96, W, H);
  EXPECT_EQ(W, 192u);
  EXPECT_EQ(H, 96u);
  EXPECT_EQ((W - 96) / 2, 48u);
  ToastCoverSize(50, 80, 96, W, H);
  EXPECT_EQ(W, 96u);
  EXPECT_EQ(H, 154u);
  EXPECT_EQ((H - 96) / 2, 29u);
}

// COM for the WIC work of this test program's main thread.
class ToastImages : public ::testing::Test {
 protected:
  void SetUp() override {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    uninit_ = SUCCEEDED(hr);
    dir_ = qvtest::NewTempDir(L"toastimg");
  }
  void TearDown() override {
    qvtest::RemoveTree(dir_);
    if (uninit_) CoUninitialize();
  }

  // A PNG of w x h whose pixel colours come from fn(x, y), written with WIC.
  bool WritePngFile(const std::wstring& path, UINT w, UINT h,
                    const std::function<uint32_t(UINT, UINT)>& fn) {
    ComPtr<IWICImagingFactory> f;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapEncoder> enc;
    ComPtr<IWICBitmapFrameEncode> frame;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&f))) ||
        FAILED(f->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) ||
        FAILED(f->CreateEncoder(GUID_ContainerFormatPng, nullptr, &enc)) ||
        FAILED(enc->Initialize(stream.Get(), WICBitmapEncoderNoCache)) ||
        FAILED(enc->CreateNewFrame(&frame, nullptr)) || FAILED(frame->Initialize(nullptr)) ||
        FAILED(frame->SetSize(w, h)))
      return false;
    WICPixelFormatGUID fmt = GUID_WICPixelFormat32bppBGRA;
    if (FAILED(frame->SetPixelFormat(&fmt)) || fmt != GUID_WICPixelFormat32bppBGRA) return false;
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (UINT y = 0; y < h; ++y)
      for (UINT x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = fn(x, y);
    return SUCCEEDED(frame->WritePixels(h, w * 4, static_cast<UINT>(px.size() * 4),
                                        reinterpret_cast<BYTE*>(px.data()))) &&
           SUCCEEDED(frame->Commit()) && SUCCEEDED(enc->Commit());
  }

  // Red, green and blue bands across columns 0-49, 50-149 and 150-199.
  std::wstring BandsPng(const std::wstring& name) {
    std::wstring path = dir_ + L"\\" + name;
    EXPECT_TRUE(WritePngFile(path, 200, 100, [](UINT x, UINT) {
      return x < 50 ? kRed : x < 150 ? kGreen : kBlue;
    }));
    return path;
  }

  static bool AllOf(const std::shared_ptr<ToastImage>& img, uint32_t colour) {
    if (!img || img->width != 96 || img->height != 96 || img->pixels.size() != 96u * 96u)
      return false;
    for (uint32_t p : img->pixels)
      if (p != colour) return false;
    return true;
  }

  bool uninit_ = false;
  std::wstring dir_;
};

TEST_F(ToastImages, LocalFilesAreCoverCroppedToTheCentre) {
  std::wstring wide = BandsPng(L"bands.png");
  EXPECT_TRUE(AllOf(LoadToastImage(wide, 96), kGreen));

  // The same picture through a file URL with an escaped blank.
  std::wstring spaced = dir_ + L"\\with blank.png";
  ASSERT_TRUE(CopyFileW(wide.c_str(), spaced.c_str(), FALSE));
  std::wstring url = L"file:///";
  for (wchar_t c : spaced) url += c == L'\\' ? std::wstring(L"/") : c == L' ' ? std::wstring(L"%20") : std::wstring(1, c);
  EXPECT_TRUE(AllOf(LoadToastImage(url, 96), kGreen)) << url;

  // Tall: rows 15-64 of 80 are the middle the card keeps.
  std::wstring tall = dir_ + L"\\tall.png";
  ASSERT_TRUE(WritePngFile(tall, 50, 80, [](UINT, UINT y) {
    return y < 15 ? kRed : y < 65 ? kGreen : kBlue;
  }));
  EXPECT_TRUE(AllOf(LoadToastImage(tall, 96), kGreen));
}

TEST_F(ToastImages, RefusedFilesGiveNoPicture) {
  std::wstring png = BandsPng(L"ok.png");
  std::string bytes = qvtest::ReadFileBytes(png);
  ASSERT_FALSE(bytes.empty());
  // Still a decodable PNG (the rest follows its end), but above 8 MiB.
  std::string big = bytes;
  big.resize(9u * 1024 * 1024, '\0');
  std::wstring bigPath = dir_ + L"\\big.png";
  qvtest::WriteFileBytes(bigPath, big);
  EXPECT_EQ(LoadToastImage(bigPath, 96), nullptr);

  std::wstring junk = dir_ + L"\\junk.png";
  qvtest::WriteFileBytes(junk, "not a picture");
  EXPECT_EQ(LoadToastImage(junk, 96), nullptr);
  EXPECT_EQ(LoadToastImage(dir_ + L"\\missing.png", 96), nullptr);
  EXPECT_EQ(LoadToastImage(dir_, 96), nullptr);  // a folder
  EXPECT_EQ(LoadToastImage(L"ms-appx:///Assets/CalendarLogo.png", 96), nullptr);
  EXPECT_EQ(LoadToastImage(L"", 96), nullptr);
}

// A frame that only claims its size: the guard must refuse it before any
// pixel is asked for.
class HugeFrame : public IWICBitmapFrameDecode {
 public:
  UINT w, h;
  bool pixelsAsked = false;
  HugeFrame(UINT width, UINT height) : w(width), h(height) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IWICBitmapSource || riid == IID_IWICBitmapFrameDecode) {
      *out = static_cast<IWICBitmapFrameDecode*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetSize(UINT* pw, UINT* ph) override {
    *pw = w;
    *ph = h;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPixelFormat(WICPixelFormatGUID* f) override {
    *f = GUID_WICPixelFormat32bppBGRA;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetResolution(double* x, double* y) override {
    *x = *y = 96.0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect*, UINT, UINT, BYTE*) override {
    pixelsAsked = true;
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE GetMetadataQueryReader(IWICMetadataQueryReader**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetColorContexts(UINT, IWICColorContext**, UINT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetThumbnail(IWICBitmapSource**) override { return E_NOTIMPL; }
};

TEST_F(ToastImages, FramesWithAHugeSideAreRefused) {
  ComPtr<IWICImagingFactory> f;
  ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr,
                                            CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&f)));
  HugeFrame tall(1, 100000000);
  EXPECT_EQ(MakeToastImage(f.Get(), &tall, 96), nullptr);
  EXPECT_FALSE(tall.pixelsAsked);
  HugeFrame wide(16385, 10);
  EXPECT_EQ(MakeToastImage(f.Get(), &wide, 96), nullptr);
  EXPECT_FALSE(wide.pixelsAsked);
}

// The files this process left in the temporary folder under the download prefix.
std::vector<std::wstring> OurDownloads() {
  wchar_t tmp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, tmp);
  std::wstring pattern = FormatW(L"%lsNotch-%08x*.img", tmp, GetCurrentProcessId());
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(pattern.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do names.push_back(fd.cFileName);
  while (FindNextFileW(h, &fd));
  FindClose(h);
  return names;
}

TEST_F(ToastImages, WebPicturesFromALoopbackServer) {
  BandsPng(L"bands.png");
  ASSERT_TRUE(WritePngFile(dir_ + L"\\blue.png", 120, 120, [](UINT, UINT) { return kBlue; }));
  std::wstring portFile = dir_ + L"\\port.txt";
  qvtest::Process server = qvtest::Start(qvtest::BinDir() + L"\\qvtools.exe",
                                         L"http-serve \"" + dir_ + L"\" \"" + portFile + L"\" 120");
  // The server's start (WaitFor scales its ms: this is StartDeadline()).
  ASSERT_TRUE(qvtest::WaitFor([&] { return qvtest::FileExists(portFile); }, 30000));
  std::string port = qvtest::ReadFileBytes(portFile);
  std::wstring base = L"http://127.0.0.1:" + std::wstring(port.begin(), port.end()) + L"/";

  EXPECT_TRUE(AllOf(LoadToastImage(base + L"bands.png", 96), kGreen));
  // The server answers 404 with a page; urlmon still reports success.
  EXPECT_EQ(LoadToastImage(base + L"missing.png", 96), nullptr);

  // Two downloads at once each get their own file and their own picture.
  std::shared_ptr<ToastImage> a, b;
  auto load = [](const std::wstring& url, std::shared_ptr<ToastImage>& out) {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    out = LoadToastImage(url, 96);
    if (SUCCEEDED(hr)) CoUninitialize();
  };
  std::thread ta(load, base + L"bands.png", std::ref(a));
  std::thread tb(load, base + L"blue.png", std::ref(b));
  ta.join();
  tb.join();
  EXPECT_TRUE(AllOf(a, kGreen));
  EXPECT_TRUE(AllOf(b, kBlue));
  EXPECT_TRUE(OurDownloads().empty());
}

// A server that takes the connection and the request and then sends
// nothing: the download gives up at its 20 s limit instead of waiting for a
// first byte that never comes, and what it left behind is gone once the
// server lets go of the connection.
TEST_F(ToastImages, ASilentServerIsGivenUpAtTheLimit) {
  std::wstring portFile = dir_ + L"\\port.txt";
  qvtest::Process server = qvtest::Start(qvtest::BinDir() + L"\\qvtools.exe",
                                         L"http-serve \"" + dir_ + L"\" \"" + portFile + L"\" 300 silent");
  ASSERT_TRUE(qvtest::WaitFor([&] { return qvtest::FileExists(portFile); }, 20000));
  std::string port = qvtest::ReadFileBytes(portFile);
  std::wstring url = L"http://127.0.0.1:" + std::wstring(port.begin(), port.end()) + L"/a.png";

  ULONGLONG start = GetTickCount64();
  EXPECT_EQ(LoadToastImage(url, 96), nullptr);
  double seconds = (GetTickCount64() - start) / 1000.0;
  EXPECT_LT(seconds, 20.0 + 10.0 * qvtest::TimeScale());
  EXPECT_GE(seconds, 19.0) << "the limit is 20 s from the start";

  TerminateProcess(server.handle, 0);
  EXPECT_GE(server.Wait(10000), 0);
  EXPECT_TRUE(qvtest::WaitFor([] { return OurDownloads().empty(); }, 20000));
}

// Receives the closures that image threads post to the UI thread.
struct UiWindow {
  HWND hwnd = nullptr;
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == kMsgRunClosure) return RunPostedClosure(l) ? 1 : 0;
    return DefWindowProcW(h, m, w, l);
  }
  UiWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ToastImagesTest.Ui";
    RegisterClassW(&wc);
    hwnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           wc.hInstance, nullptr);
    SetNotchMainWindow(hwnd);
  }
  ~UiWindow() {
    SetNotchMainWindow(nullptr);
    DestroyWindow(hwnd);
  }
  void Drain() {
    MSG msg;
    while (PeekMessageW(&msg, hwnd, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
};

// Runs ImageThread on its own thread and waits for it; its post, if any, is
// then already queued.
void RunImageThread(uint64_t id, const std::wstring& source, int& calls, uint64_t& gotId,
                    std::shared_ptr<ToastImage>& got, uint64_t arrival = 0, uint64_t* gotArrival = nullptr) {
  auto* req = new ImageRequest;
  req->toastId = id;
  req->arrival = arrival;
  req->source = source;
  req->callback = [&calls, &gotId, &got, gotArrival](uint64_t i, uint64_t a, std::shared_ptr<ToastImage> img) {
    ++calls;
    gotId = i;
    if (gotArrival) *gotArrival = a;
    got = std::move(img);
  };
  HANDLE t = CreateThread(nullptr, 0, ImageThread, req, 0, nullptr);
  ASSERT_NE(t, nullptr);
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
}

TEST_F(ToastImages, ImageThreadPostsOnlyAPicture) {
  UiWindow ui;
  ASSERT_NE(ui.hwnd, nullptr);
  int calls = 0;
  uint64_t gotId = 0;
  std::shared_ptr<ToastImage> got;
  RunImageThread(7, dir_ + L"\\missing.png", calls, gotId, got);
  ui.Drain();
  EXPECT_EQ(calls, 0);

  uint64_t gotArrival = 0;
  RunImageThread(42, BandsPng(L"card.png"), calls, gotId, got, 133999999999990000ull, &gotArrival);
  ui.Drain();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(gotId, 42u);
  EXPECT_EQ(gotArrival, 133999999999990000ull) << "the arrival comes back with the picture";
  EXPECT_TRUE(AllOf(got, kGreen));
}

}  // namespace
