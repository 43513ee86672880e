/*
 * Checks the icon cache from its bookkeeping to its real loader. The store is driven through
 * hooks: a lookup queues a request, a delivery with the request's id fills the entry, and a later
 * lookup returns the bitmap. The first fixture collects the requests and moves clock and graphics
 * generation by hand, while the loader fixture lets a background thread work and runs its results
 * on the test's thread. Bitmaps belong to the render target they were made from, so a store has to
 * be released before its target. Between these stand tests of the pixel functions, and at the end
 * tests of the process-wide cache.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <d2d1.h>
#include <objbase.h>
#include <wincodec.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "base/util.h"
#include "desktop/icon_cache.h"
#include "support/test_support.h"

namespace {

// A software Direct2D target: device bitmaps without a graphics device.
struct SoftTarget {
  ID2D1Factory* factory = nullptr;
  IWICImagingFactory* wic = nullptr;
  IWICBitmap* surface = nullptr;
  ID2D1RenderTarget* target = nullptr;
  // Each step runs only if the ones it needs succeeded, so any failure ends in a null target,
  // which the cache fixture asserts on. COM must already be initialised on this thread.
  SoftTarget() {
    D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, &factory);
    CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic));
    // The surface only has to exist for a target to be made. Its 16 x 16 pixels do not limit the
    // bitmaps created from that target.
    if (wic) wic->CreateBitmap(16, 16, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &surface);
    if (factory && surface) factory->CreateWicBitmapRenderTarget(surface, D2D1::RenderTargetProperties(), &target);
  }
  ~SoftTarget() {
    // Released in reverse order of creation; a step that failed left its pointer null.
    if (target) target->Release();
    if (surface) surface->Release();
    if (wic) wic->Release();
    if (factory) factory->Release();
  }
};

std::shared_ptr<IconResult> Pixels(uint32_t w, uint32_t h, uint32_t px = 0xFF2040C0) {
  auto r = std::make_shared<IconResult>();
  r->width = w;
  r->height = h;
  // Widened before the multiplication, so the product is not formed in 32 bits.
  r->pixels.assign(static_cast<size_t>(w) * h, px);
  return r;
}

// The cache with an injected clock, graphics generation and loader: requests
// are collected, and the test delivers them.
struct CacheTest : ::testing::Test {
  // Starts as a failure, so COM is closed only after a successful start.
  HRESULT com = E_FAIL;
  std::unique_ptr<SoftTarget> soft;
  std::unique_ptr<IconStore> store;
  // Seconds. The cache sees time pass only when a test adds to this.
  double now = 1000;
  bool ready = true;
  unsigned generation = 1;
  int dirtyMarks = 0;
  // In the order queued. Ids start at 1, so requests[0] has id 1.
  std::vector<IconRequest> requests;

  void SetUp() override {
    com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    soft = std::make_unique<SoftTarget>();
    ASSERT_NE(soft->target, nullptr);
    IconHooks h;
    h.now = [this] { return now; };
    h.graphicsReady = [this] { return ready; };
    h.generation = [this] { return generation; };
    h.makeBitmap = [this](const IconResult& r) { return IconBitmapFromResult(soft->target, r); };
    h.markDirty = [this] { ++dirtyMarks; };
    // Nothing is loaded in this fixture: an entry stays in its loading state until the test calls
    // Deliver.
    h.queue = [this](IconRequest r) { requests.push_back(std::move(r)); };
    store = std::make_unique<IconStore>(std::move(h));
  }
  void TearDown() override {
    store.reset();  // its bitmaps before the target they came from
    soft.reset();
    // S_FALSE, the answer when COM was already initialised on the thread, counts as success and
    // needs its own CoUninitialize too.
    if (SUCCEEDED(com)) CoUninitialize();
  }
  // The result points into the store's list, so read it before a call that may add or drop
  // entries.
  const IconStore::Entry* Find(const std::wstring& source, int bucket) {
    for (const auto& e : store->Entries())
      if (e.source == source && e.bucket == bucket) return &e;
    return nullptr;
  }
};

// A size goes to the smallest bucket that holds it: 32 stays at 32 and 33 moves to 64. Zero falls
// into the smallest bucket, and sizes over 256 stay at 256.
TEST(IconBuckets, SizesFallIntoFourBuckets) {
  struct Case {
    int size, bucket;
  } cases[] = {{0, 32}, {20, 32}, {32, 32}, {33, 64}, {64, 64}, {65, 128}, {128, 128}, {129, 256}, {256, 256}, {900, 256}};
  for (const Case& c : cases) EXPECT_EQ(IconCache::Bucket(c.size), c.bucket) << c.size;
}

TEST_F(CacheTest, OneEntryPerSourceAndBucket) {
  bool loading = false;
  EXPECT_EQ(store->Get(L"C:\\a.exe", 20, nullptr, &loading), nullptr);
  EXPECT_TRUE(loading);
  // Sizes 20 and 32 share bucket 32, so this finds the entry of the first call, still loading.
  EXPECT_EQ(store->Get(L"C:\\a.exe", 32, nullptr, &loading), nullptr);
  EXPECT_TRUE(loading);
  EXPECT_EQ(store->Entries().size(), 1u);
  EXPECT_EQ(requests.size(), 1u) << "a load already queued is not queued again";
  // Size 33 opens the second entry, in bucket 64, and the other spelling of the path opens the
  // third. The loading flag is optional and may be null.
  store->Get(L"C:\\a.exe", 33, nullptr, nullptr);
  store->Get(L"C:\\A.exe", 32, nullptr, nullptr);
  ASSERT_EQ(store->Entries().size(), 3u) << "sources compare case-sensitively";
  EXPECT_EQ(store->Entries()[1].bucket, 64);
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].id, 1u);
  EXPECT_EQ(requests[1].id, 2u);
  EXPECT_EQ(requests[1].size, 64);
}

TEST_F(CacheTest, NothingWithoutGraphicsOrSource) {
  // Starts as true, so the check below proves that the call wrote false.
  bool loading = true;
  EXPECT_EQ(store->Get(L"", 32, nullptr, &loading), nullptr);
  EXPECT_FALSE(loading);
  ready = false;
  loading = true;
  // Without graphics the lookup leaves no trace: no entry that would have to be repaired later,
  // and no request.
  EXPECT_EQ(store->Get(L"C:\\a.exe", 32, nullptr, &loading), nullptr);
  EXPECT_FALSE(loading);
  EXPECT_TRUE(store->Entries().empty());
  EXPECT_TRUE(requests.empty());
}

TEST_F(CacheTest, DeliveredPixelsBecomeTheBitmap) {
  // 48 is rounded up to bucket 64, so the lookup with 64 below meets the same entry.
  store->Get(L"C:\\a.exe", 48, nullptr, nullptr);
  ASSERT_EQ(requests.size(), 1u);
  store->Deliver(requests[0].id, Pixels(64, 64), false);
  EXPECT_EQ(dirtyMarks, 1);
  bool loading = true;
  ID2D1Bitmap* bmp = store->Get(L"C:\\a.exe", 64, nullptr, &loading);
  ASSERT_NE(bmp, nullptr);
  EXPECT_FALSE(loading);
  EXPECT_EQ(bmp->GetPixelSize().width, 64u);
  EXPECT_EQ(store->BestLoaded(L"C:\\a.exe"), bmp);
  EXPECT_EQ(requests.size(), 1u);
}

TEST_F(CacheTest, WhileABucketLoadsTheBestLoadedOneShows) {
  store->Get(L"s", 32, nullptr, nullptr);
  store->Deliver(requests[0].id, Pixels(32, 32), false);
  ID2D1Bitmap* small = store->Get(L"s", 32, nullptr, nullptr);
  ASSERT_NE(small, nullptr);
  bool loading = false;
  // The smaller bitmap exists already but is not handed out on the call that creates the entry.
  EXPECT_EQ(store->Get(L"s", 128, nullptr, &loading), nullptr) << "the first ask only queues";
  EXPECT_TRUE(loading);
  loading = false;
  // 100 falls into bucket 128, which is still loading. The answer is the 32 pixel bitmap as a
  // stand-by, and the flag stays true so that the caller knows a better one is coming.
  EXPECT_EQ(store->Get(L"s", 100, nullptr, &loading), small);
  EXPECT_TRUE(loading);
  store->Deliver(requests[1].id, Pixels(128, 128), false);
  ID2D1Bitmap* big = store->Get(L"s", 128, nullptr, nullptr);
  ASSERT_NE(big, nullptr);
  EXPECT_NE(big, small);
  // With both loaded, the larger bucket wins.
  EXPECT_EQ(store->BestLoaded(L"s"), big);
}

TEST_F(CacheTest, BestLoadedSkipsEntriesWithoutBitmap) {
  store->Get(L"s", 32, nullptr, nullptr);
  store->Get(L"s", 256, nullptr, nullptr);
  store->Deliver(requests[0].id, Pixels(32, 32), false);
  // An empty result is a valid answer, and it leaves the largest bucket without a bitmap. The
  // search has to pass over it and settle for 32.
  store->Deliver(requests[1].id, std::make_shared<IconResult>(), false);  // nothing found
  ID2D1Bitmap* small = store->Get(L"s", 32, nullptr, nullptr);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(store->BestLoaded(L"s"), small);
  EXPECT_EQ(store->BestLoaded(L"other"), nullptr);
}

TEST_F(CacheTest, TheWindowIconIsTriedOnceWhenTheSourceGivesNothing) {
  store->Get(L"C:\\noicon.exe", 32, nullptr, nullptr);
  store->Deliver(requests[0].id, std::make_shared<IconResult>(), false);
  // The empty answer is remembered, so repeated lookups do not load the same source again and
  // again.
  EXPECT_EQ(store->Get(L"C:\\noicon.exe", 32, nullptr, nullptr), nullptr);
  EXPECT_EQ(requests.size(), 1u) << "without a window nothing more can be tried";

  HWND window = GetDesktopWindow();
  bool loading = false;
  // The same entry now comes with a window, which opens one more way to an icon: a second request
  // that carries the handle.
  EXPECT_EQ(store->Get(L"C:\\noicon.exe", 32, window, &loading), nullptr);
  EXPECT_TRUE(loading);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].window, window);
  auto withIcon = std::make_shared<IconResult>();
  // LoadIconW returns a shared icon that must not be destroyed. The copy is a separate one that
  // can be handed over with the result.
  withIcon->icon = CopyIcon(LoadIconW(nullptr, IDI_APPLICATION));
  ASSERT_NE(withIcon->icon, nullptr);
  // The last argument tells the store that the window was asked. This result holds a handle and no
  // pixels, so the bitmap is made from the icon.
  store->Deliver(requests[1].id, withIcon, true);
  EXPECT_NE(store->Get(L"C:\\noicon.exe", 32, window, nullptr), nullptr) << "the window's icon shows";

  // A window that had no icon either is not asked again.
  store->Get(L"C:\\none.exe", 32, nullptr, nullptr);
  store->Deliver(requests[2].id, std::make_shared<IconResult>(), false);
  store->Get(L"C:\\none.exe", 32, window, nullptr);
  // Source and window have both failed now. The count stays at 4, two requests for each of the two
  // sources.
  store->Deliver(requests[3].id, std::make_shared<IconResult>(), true);
  EXPECT_EQ(store->Get(L"C:\\none.exe", 32, window, nullptr), nullptr);
  EXPECT_EQ(requests.size(), 4u);
}

TEST_F(CacheTest, ANewGraphicsGenerationReloadsEverything) {
  store->Get(L"s", 32, nullptr, nullptr);
  store->Deliver(requests[0].id, Pixels(32, 32), false);
  ASSERT_NE(store->Get(L"s", 32, nullptr, nullptr), nullptr);
  ++generation;  // the device was lost and made again
  // Asked before any new lookup, so the generation has to be compared here as well and not only in
  // Get.
  EXPECT_EQ(store->BestLoaded(L"s"), nullptr) << "never a bitmap of the old device";
  bool loading = false;
  // The stale entry is used again: its bitmap goes and a second request is queued under a new id.
  EXPECT_EQ(store->Get(L"s", 32, nullptr, &loading), nullptr);
  EXPECT_TRUE(loading);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(Find(L"s", 32)->bitmap, nullptr) << "the old bitmap is released at once";
  store->Deliver(requests[1].id, Pixels(32, 32), false);
  EXPECT_NE(store->Get(L"s", 32, nullptr, nullptr), nullptr);
  // The reloaded entry carries the new generation, otherwise each later lookup would throw it away
  // again.
  EXPECT_EQ(Find(L"s", 32)->generation, generation);
}

TEST_F(CacheTest, OnlyTheLatestRequestOfAnEntryIsDelivered) {
  store->Deliver(77, Pixels(32, 32), false);  // unknown: ignored
  EXPECT_EQ(dirtyMarks, 0);
  store->Get(L"s", 32, nullptr, nullptr);
  store->Deliver(requests[0].id, std::make_shared<IconResult>(), false);
  // The first answer was empty, so the window leads to a second request, and from here the entry
  // waits for that id alone.
  store->Get(L"s", 32, GetDesktopWindow(), nullptr);  // asks again with a window
  ASSERT_EQ(requests.size(), 2u);
  // Has pixels, but under the replaced id. Taking it would end the wait for the window's answer,
  // so the entry stays loading and empty.
  store->Deliver(requests[0].id, Pixels(32, 32), false);  // the first answer, late
  EXPECT_TRUE(Find(L"s", 32)->loading);
  EXPECT_EQ(Find(L"s", 32)->bitmap, nullptr);
  store->Deliver(requests[1].id, Pixels(32, 32), true);
  EXPECT_FALSE(Find(L"s", 32)->loading);
  EXPECT_NE(Find(L"s", 32)->bitmap, nullptr);
}

TEST_F(CacheTest, TrimDropsIdleEntriesAndStuckLoadsKeepingOrder) {
  // Times run from 1000. The load of b is left unanswered, which makes it the one stuck entry.
  for (const wchar_t* s : {L"a", L"b", L"c", L"d"}) store->Get(s, 32, nullptr, nullptr);
  store->Deliver(requests[0].id, Pixels(32, 32), false);  // a
  store->Deliver(requests[2].id, Pixels(32, 32), false);  // c
  store->Deliver(requests[3].id, Pixels(32, 32), false);  // d
  now += 10;
  store->Get(L"d", 32, nullptr, nullptr);  // d used 10 s later
  now += 20;  // b's load began exactly 30 s ago; a and c idle for 30 s, d for 20 s
  // a and c are idle for 30 s, over the limit of 20, and go. d is at exactly 20 and b at exactly
  // 30 of its separate loading limit, so both stay. The sums 1010 and 1030 are exact in a double,
  // so equality can be tested.
  store->Trim(20);
  std::vector<std::wstring> left;
  for (const auto& e : store->Entries()) left.push_back(e.source);
  EXPECT_EQ(left, (std::vector<std::wstring>{L"b", L"d"})) << "limits are strict: exactly at them stays";
  // One millisecond takes b past 30 s. The generous idle limit of 900 does not help it, because a
  // load is measured by its own limit.
  now += 0.001;
  store->Trim(900);
  ASSERT_EQ(store->Entries().size(), 1u) << "a load stuck over 30 s is given up";
  EXPECT_EQ(store->Entries()[0].source, L"d");
  // The entry was dropped whole, so this lookup starts afresh with a new request.
  store->Get(L"b", 32, nullptr, nullptr);
  EXPECT_EQ(requests.back().source, L"b") << "and asked again on the next use";
}

TEST_F(CacheTest, InvalidateDropsEveryBucketOfTheSource) {
  store->Get(L"a", 32, nullptr, nullptr);
  store->Get(L"bin", 32, nullptr, nullptr);
  store->Get(L"c", 32, nullptr, nullptr);
  store->Get(L"bin", 256, nullptr, nullptr);
  // One bucket of the source is loaded and the other is still waiting. They also stand apart in
  // the list, with c between them, and both have to go.
  store->Deliver(requests[1].id, Pixels(32, 32), false);
  store->Invalidate(L"bin");
  std::vector<std::wstring> left;
  for (const auto& e : store->Entries()) left.push_back(e.source);
  EXPECT_EQ(left, (std::vector<std::wstring>{L"a", L"c"}));
  // The entry this id belonged to is gone, and a late answer must not bring it back.
  store->Deliver(requests[3].id, Pixels(32, 32), false);  // late: nobody waits
  EXPECT_EQ(store->Entries().size(), 2u);
}

TEST_F(CacheTest, RequestIdsStayMonotonicAcrossShutdown) {
  store->Get(L"s", 32, nullptr, nullptr);
  store->Get(L"t", 32, nullptr, nullptr);
  store->Shutdown();
  EXPECT_TRUE(store->Entries().empty());
  store->Get(L"s", 32, nullptr, nullptr);
  ASSERT_EQ(requests.size(), 3u);
  // Ids go on from 1 and 2 to 3. If they began again at 1 after the shutdown, the late answer
  // below would match the new entry and be taken for its icon.
  EXPECT_EQ(requests[2].id, 3u);
  // A loader that hung through the shutdown answers its old request at last.
  store->Deliver(requests[0].id, Pixels(32, 32), false);
  EXPECT_EQ(store->Get(L"s", 32, nullptr, nullptr), nullptr);
  EXPECT_TRUE(Find(L"s", 32)->loading);
}

// ---------------------------------------------------------------------------
// The loader's pixel work

TEST(IconPixelsWork, PicturesAreCentredInTheirSquare) {
  // The expected values are side, width, height, x and y. For 300 x 150 in 64 the width fills the
  // side, the height becomes 32, and (64 - 32) / 2 = 16 is the space above. For 1 x 1000 in 32 the
  // width would round to nothing and is raised to 1, and the offset 31 / 2 is cut to 15.
  struct Case {
    uint32_t w, h;
    int size;
    IconFit fit;
  } cases[] = {
      {300, 150, 64, {64, 64, 32, 0, 16}},
      {150, 300, 64, {64, 32, 64, 16, 0}},
      {10, 10, 8, {16, 16, 16, 0, 0}},       // at least 16
      {1, 1000, 32, {32, 1, 32, 15, 0}},     // at least 1 pixel wide
      {33, 33, 64, {64, 64, 64, 0, 0}},      // small pictures grow
  };
  for (const Case& c : cases) {
    IconFit f = FitInSquare(c.w, c.h, c.size);
    EXPECT_EQ(f.side, c.fit.side) << c.w << "x" << c.h;
    EXPECT_EQ(f.width, c.fit.width) << c.w << "x" << c.h;
    EXPECT_EQ(f.height, c.fit.height) << c.w << "x" << c.h;
    EXPECT_EQ(f.x, c.fit.x) << c.w << "x" << c.h;
    EXPECT_EQ(f.y, c.fit.y) << c.w << "x" << c.h;
  }
}

TEST(IconPixelsWork, AlphaIsFixedAndPremultiplied) {
  // No alpha at all: opaque, colours unchanged.
  std::vector<uint32_t> opaque = {0x00102030, 0x00FFFFFF, 0x00000000};
  // Alpha of zero in all pixels means that the image carries none, not that it is invisible, so
  // even black becomes opaque black.
  FixIconAlpha(opaque);
  EXPECT_EQ(opaque, (std::vector<uint32_t>{0xFF102030, 0xFFFFFFFF, 0xFF000000}));
  // Straight alpha (a colour above its alpha): premultiplied, rounded.
  std::vector<uint32_t> straight = {0x80FF8040, 0x00FFFFFF, 0xFF123456};
  // With alpha 0x80 = 128, the red 0xFF becomes 128 (0x80), the green 0x80 becomes 64 (0x40) and
  // the blue 0x40 becomes 32 (0x20). White with alpha zero turns to plain zero here, because other
  // pixels do have alpha.
  FixIconAlpha(straight);
  EXPECT_EQ(straight, (std::vector<uint32_t>{0x80804020, 0x00000000, 0xFF123456}));
  // Already premultiplied: unchanged.
  std::vector<uint32_t> pre = {0x80402010, 0x00000000, 0xFF123456};
  std::vector<uint32_t> copy = pre;
  // No colour exceeds its alpha, so the image is taken as premultiplied. A second pass would
  // darken it, for example 0x40 to 0x20.
  FixIconAlpha(pre);
  EXPECT_EQ(pre, copy);
}

TEST(IconPixelsWork, BlankImagesAreNoImage) {
  // A single pixel counts as blank even when it is opaque white, so the size matters as well as
  // the content.
  EXPECT_TRUE(IsBlankIcon({0xFFFFFFFF}, 1, 1)) << "the shell's 1x1 answer";
  EXPECT_TRUE(IsBlankIcon({}, 0, 0));
  EXPECT_TRUE(IsBlankIcon(std::vector<uint32_t>(16, 0), 4, 4));
  EXPECT_FALSE(IsBlankIcon(std::vector<uint32_t>(16, 0x00FF0000), 4, 4)) << "colours without alpha are an image";
  // Black with some alpha is visible, so one nonzero channel is enough to make an image.
  EXPECT_FALSE(IsBlankIcon(std::vector<uint32_t>(16, 0x80000000), 4, 4));
}

// Gives each test a COM apartment and a folder of its own, which is removed with its content
// afterwards.
struct ComTest : ::testing::Test {
  HRESULT com = E_FAIL;
  std::wstring dir;
  void SetUp() override {
    com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    dir = qvtest::NewTempDir(L"icons");
  }
  void TearDown() override {
    qvtest::RemoveTree(dir);
    if (SUCCEEDED(com)) CoUninitialize();
  }
};

// Writes an opaque w x h PNG of one colour.
void WritePng(const std::wstring& path, UINT w, UINT h, uint32_t bgra) {
  IWICImagingFactory* f = nullptr;
  // The ASSERT macros leave the function with a plain return, so they need a helper that returns
  // void.
  ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&f)));
  IWICStream* stream = nullptr;
  IWICBitmapEncoder* enc = nullptr;
  IWICBitmapFrameEncode* frame = nullptr;
  f->CreateStream(&stream);
  ASSERT_HRESULT_SUCCEEDED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE));
  f->CreateEncoder(GUID_ContainerFormatPng, nullptr, &enc);
  enc->Initialize(stream, WICBitmapEncoderNoCache);
  enc->CreateNewFrame(&frame, nullptr);
  // The frame has to be initialised before it takes size and format, and those come before the
  // pixels. At the end the frame is committed before the encoder, or the file would not be
  // complete.
  frame->Initialize(nullptr);
  frame->SetSize(w, h);
  // A variable and not the constant itself, because SetPixelFormat writes back the format it
  // really chose.
  WICPixelFormatGUID fmt = GUID_WICPixelFormat32bppBGRA;
  frame->SetPixelFormat(&fmt);
  std::vector<uint32_t> px(static_cast<size_t>(w) * h, bgra);
  // Four bytes to a pixel: 300 x 150 has rows of 1200 bytes and 180000 bytes in all.
  frame->WritePixels(h, w * 4, static_cast<UINT>(px.size() * 4), reinterpret_cast<BYTE*>(px.data()));
  frame->Commit();
  enc->Commit();
  frame->Release();
  enc->Release();
  stream->Release();
  f->Release();
}

TEST_F(ComTest, PngIsScaledIntoASquare) {
  std::wstring png = dir + L"\\wide.PNG";
  WritePng(png, 300, 150, 0xFF3060C0);
  IconResult r;
  ASSERT_TRUE(LoadPngIcon(png, 64, r));
  ASSERT_EQ(r.width, 64u);
  ASSERT_EQ(r.height, 64u);
  // Rows lie one after another from the top, 64 pixels each.
  auto at = [&](int x, int y) { return r.pixels[static_cast<size_t>(y) * 64 + x]; };
  // The picture becomes 64 x 32 and lies in rows 16 to 47. Rows 15 and 48 are the first outside it
  // and must be fully transparent; the three columns show that the band spans the whole width.
  for (int x : {0, 31, 63}) {
    EXPECT_EQ(at(x, 15), 0u) << x;
    EXPECT_EQ(at(x, 16) >> 24, 0xFFu) << x;
    EXPECT_EQ(at(x, 47) >> 24, 0xFFu) << x;
    EXPECT_EQ(at(x, 48), 0u) << x;
  }
  EXPECT_FALSE(LoadPngIcon(dir + L"\\missing.png", 64, r));
  // Unlike the missing file this one opens but cannot be decoded, and no pixels may be left from
  // the attempt.
  qvtest::WriteFileBytes(dir + L"\\broken.png", "not a png");
  IconResult broken;
  EXPECT_FALSE(LoadPngIcon(dir + L"\\broken.png", 64, broken));
  EXPECT_TRUE(broken.pixels.empty());
}

TEST_F(ComTest, ShellIconsAreRealImages) {
  IconResult r;
  ASSERT_TRUE(LoadShellIcon(qvtest::BinDir() + L"\\qvtools.exe", 48, r));
  // More than one pixel, since the shell can answer with a 1 x 1 image that is no icon.
  EXPECT_GT(r.width, 1u);
  EXPECT_EQ(r.pixels.size(), static_cast<size_t>(r.width) * r.height);
  EXPECT_FALSE(IsBlankIcon(r.pixels, r.width, r.height));
  IconResult none;
  EXPECT_FALSE(LoadShellIcon(dir + L"\\missing\\nothing.exe", 48, none));
  // What the dock shows besides programs: a folder, a document, the recycle bin.
  std::wstring doc = dir + L"\\Notas.txt";
  qvtest::WriteFileBytes(doc, "hola");
  // The temporary folder itself serves as the folder.
  for (const std::wstring& source : {dir, doc, std::wstring(L"::{645FF040-5081-101B-9F08-00AA002F954E}")}) {
    IconResult other;
    EXPECT_TRUE(LoadShellIcon(source, 64, other)) << source;
    EXPECT_FALSE(IsBlankIcon(other.pixels, other.width, other.height)) << source;
  }
}

TEST_F(ComTest, IconHandlesBecomePixels) {
  IconResult r;
  ASSERT_TRUE(IconPixels(LoadIconW(nullptr, IDI_APPLICATION), r));
  EXPECT_GT(r.width, 0u);
  EXPECT_FALSE(IsBlankIcon(r.pixels, r.width, r.height));
  EXPECT_FALSE(IconPixels(nullptr, r));
}

// ---------------------------------------------------------------------------
// The real loader thread

struct LoaderTest : ComTest {
  std::unique_ptr<SoftTarget> soft;
  std::unique_ptr<IconStore> store;
  // Guards posted, which the loader's thread fills while the test's thread empties it.
  std::mutex lock;
  std::deque<std::function<void()>> posted;
  int delivered = 0;
  DWORD uiThread = 0;

  void SetUp() override {
    ComTest::SetUp();
    uiThread = GetCurrentThreadId();
    soft = std::make_unique<SoftTarget>();
    IconHooks h;
    // No queue hook this time: requests go to the store's own loader thread, and its results come
    // back through post.
    h.graphicsReady = [] { return true; };
    h.generation = [] { return 1u; };
    h.makeBitmap = [this](const IconResult& r) { return IconBitmapFromResult(soft->target, r); };
    // A delivery marks the display dirty even when it brought no icon, so this counts answers and
    // not bitmaps.
    h.markDirty = [this] { ++delivered; };
    h.post = [this](std::function<void()> fn) {
      std::lock_guard<std::mutex> g(lock);
      posted.push_back(std::move(fn));
    };
    store = std::make_unique<IconStore>(std::move(h));
  }
  void TearDown() override {
    // The store has to be gone before its target, and both before the base class closes COM.
    store.reset();
    soft.reset();
    ComTest::TearDown();
  }
  // Runs what the loader posted, here on the test's (UI) thread.
  void Pump() {
    for (;;) {
      std::function<void()> fn;
      {
        // The lock covers only taking the closure out. Running it under the lock would hold the
        // loader up, and a closure that posts another would block on a mutex its own thread holds.
        std::lock_guard<std::mutex> g(lock);
        if (posted.empty()) return;
        fn = std::move(posted.front());
        posted.pop_front();
      }
      fn();
    }
  }
  // The count runs from the start of the test, not from the last wait, so later waits ask for 3 or
  // 4.
  bool WaitDelivered(int count, DWORD ms) {
    return qvtest::WaitFor([&] {
      Pump();
      return delivered >= count;
    }, ms);
  }
};

LRESULT CALLBACK PumpedProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

TEST_F(LoaderTest, LoadsInTheBackgroundAndDeliversOnTheUiThread) {
  std::wstring png = dir + L"\\custom.png";
  WritePng(png, 40, 20, 0xFF00FF00);
  std::wstring exe = qvtest::BinDir() + L"\\qvtools.exe";
  EXPECT_EQ(store->Get(png, 32, nullptr, nullptr), nullptr);
  EXPECT_EQ(store->Get(exe, 48, nullptr, nullptr), nullptr);
  ASSERT_TRUE(WaitDelivered(2, 15000));
  ID2D1Bitmap* custom = store->Get(png, 32, nullptr, nullptr);
  ASSERT_NE(custom, nullptr);
  // The 40 x 20 picture is returned in a full square, so the width is that of the bucket.
  EXPECT_EQ(custom->GetPixelSize().width, 32u);
  EXPECT_NE(store->Get(exe, 48, nullptr, nullptr), nullptr);

  // A window of this process with a class icon: the last resort.
  WNDCLASSW wc{};
  wc.lpfnWndProc = PumpedProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  wc.lpszClassName = L"QvTest.IconWindow";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10,
                              nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(hwnd, nullptr);
  std::wstring missing = dir + L"\\gone\\app.exe";
  // First without a window: the load finds nothing, and this empty answer is the third delivery.
  // Only then does the window come into play.
  store->Get(missing, 32, nullptr, nullptr);
  ASSERT_TRUE(WaitDelivered(3, 15000));
  EXPECT_EQ(store->Get(missing, 32, nullptr, nullptr), nullptr);
  store->Get(missing, 32, hwnd, nullptr);
  // The loader asks this window with WM_GETICON: keep answering while waiting.
  ASSERT_TRUE(qvtest::WaitFor([&] {
    // A message sent by another thread is handled inside PeekMessageW. Without this loop the
    // loader's question would go unanswered until it gave up.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Pump();
    return delivered >= 4;
  }, 15000));
  EXPECT_NE(store->Get(missing, 32, hwnd, nullptr), nullptr);
  // The entry of the missing program was added last, so it stands at the end.
  EXPECT_TRUE(store->Entries().back().windowTried);
  DestroyWindow(hwnd);
}

TEST_F(LoaderTest, AHungWindowCostsTheLoaderLittle) {
  qvtest::Process hung = qvtest::Start(qvtest::BinDir() + L"\\qvtools.exe", L"hang-window QvTest.HungIcon 30");
  HWND hwnd = nullptr;
  ASSERT_TRUE(qvtest::WaitFor([&] { return (hwnd = qvtest::FindWindowOf(L"QvTest.HungIcon", hung.pid)) != nullptr; },
                              qvtest::kStartMs));
  std::wstring missing = dir + L"\\gone\\app.exe";
  std::wstring exe = qvtest::BinDir() + L"\\qvtools.exe";
  // The request with the hung window is queued first, so the program's icon has to wait behind it.
  store->Get(missing, 32, hwnd, nullptr);
  store->Get(exe, 32, nullptr, nullptr);
  ULONGLONG start = GetTickCount64();
  ASSERT_TRUE(WaitDelivered(2, 15000));
  ULONGLONG took = GetTickCount64() - start;
  // Two 100 ms waits on the window, plus the load behind it; never the window's
  // own time-out.
  EXPECT_LT(took, 3000u);
  // A window that did not answer counts as tried, like one that has no icon.
  EXPECT_TRUE(store->Entries()[0].windowTried);
  EXPECT_EQ(store->Entries()[0].bitmap, nullptr);
  EXPECT_NE(store->Get(exe, 32, nullptr, nullptr), nullptr) << "the next load was not held up";
}

TEST_F(LoaderTest, ShutdownStopsTheLoaderAndALaterRequestStartsAnother) {
  std::wstring exe = qvtest::BinDir() + L"\\qvtools.exe";
  store->Get(exe, 32, nullptr, nullptr);
  ASSERT_TRUE(WaitDelivered(1, 15000));
  uint64_t before = store->LastRequestId();
  ULONGLONG start = GetTickCount64();
  store->Shutdown();
  // Bounds the whole shutdown, including the end of the loader.
  EXPECT_LT(GetTickCount64() - start, 1500u);
  EXPECT_TRUE(store->Entries().empty());
  store->Get(exe, 64, nullptr, nullptr);
  // The list was emptied, but the numbering goes on, which keeps answers from before the shutdown
  // apart.
  EXPECT_EQ(store->LastRequestId(), before + 1);
  // One delivery came before the shutdown, so 2 means the first from the new loader.
  ASSERT_TRUE(WaitDelivered(2, 15000));
  EXPECT_NE(store->Get(exe, 64, nullptr, nullptr), nullptr);
}

LRESULT CALLBACK MainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // A closure that RunPostedClosure does not take falls through to the default handling.
  if (m == kMsgRunClosure && RunPostedClosure(l)) return 0;
  return DefWindowProcW(h, m, w, l);
}

// The process's cache as the shell uses it: the graphics context's device
// bitmaps, delivered through the main window's posted closures.
TEST(IconCacheProcess, DeliversDeviceBitmapsThroughTheMainWindow) {
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // Remembered so that the graphics context is released at the end only if this test brought it
  // up.
  bool wasReady = Gfx::Get().IsReady();
  ASSERT_TRUE(Gfx::Get().Init());
  WNDCLASSW wc{};
  wc.lpfnWndProc = MainProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"QvTest.IconMain";
  RegisterClassW(&wc);
  // A message-only window is never shown, yet it receives posted messages, which is all the
  // delivery needs.
  HWND main = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(main, nullptr);
  // Has to be set before the first lookup, because the loader's results travel through this
  // window.
  SetShellMainWindow(main);

  std::wstring exe = qvtest::BinDir() + L"\\qvtools.exe";
  bool loading = false;
  EXPECT_EQ(IconCache::Get(exe, 48, nullptr, &loading), nullptr);
  EXPECT_TRUE(loading);
  ID2D1Bitmap* bmp = nullptr;
  EXPECT_TRUE(qvtest::WaitFor([&] {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    // Each turn runs the closures that have arrived and then asks again. The lookup is both the
    // test for success and the way to the bitmap.
    return (bmp = IconCache::Get(exe, 48)) != nullptr;
  }, 15000));
  if (bmp) {
    EXPECT_GT(bmp->GetPixelSize().width, 1u);
  }
  EXPECT_EQ(IconCache::BestLoaded(exe), bmp);

  // Released before the graphics context goes.
  IconCache::Shutdown();
  EXPECT_EQ(IconCache::BestLoaded(exe), nullptr);
  // The cache is empty by now, so the window can go without a bitmap waiting for it. Graphics
  // follow, and COM is closed last.
  SetShellMainWindow(nullptr);
  DestroyWindow(main);
  if (!wasReady) Gfx::Get().ReleaseAll();
  if (SUCCEEDED(com)) CoUninitialize();
}

TEST(IconCacheProcess, AnswersNothingWithoutGraphicsAndShutsDown) {
  // Get would start a real load with graphics ready, and this test is about the answers without
  // them.
  if (Gfx::Get().IsReady()) GTEST_SKIP() << "another test left the graphics context ready";
  // The shell's timer and exit call these on the process's cache.
  EXPECT_EQ(IconCache::Get(L"C:\\a.exe", 32), nullptr);
  EXPECT_EQ(IconCache::BestLoaded(L"C:\\a.exe"), nullptr);
  // With nothing cached and no loader started, each of these has to accept the empty state.
  IconCache::Invalidate(L"C:\\a.exe");
  IconCache::Trim(900);
  IconCache::Shutdown();
}

}  // namespace
