// The vault store on a temporary data folder under Wine: index.ini, what a
// hostile or unreadable index may and may not delete, adding from data
// objects, saving as other formats, the clipboard and the thumbnails.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "base/util.h"
#include "notch/queue/notch_ini.h"
#include "notch/shelf/vault.h"
#include "notch/shelf/drop_files_block.h"
#include "notch/shelf/data_exchange.h"
#include "support/test_support.h"
#include "huge_png.h"

using Microsoft::WRL::ComPtr;

namespace {

using qvtest::Narrow;

// Runs closures that other code posts to the notch's main window, which is this one during a test.
// Without it a posted thumbnail answer would reach DefWindowProcW and be dropped. A closure
// message that RunPostedClosure does not take falls through to the default handling.
LRESULT CALLBACK UiProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kMsgRunClosure && RunPostedClosure(lParam)) return 0;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A tiny PNG made with WIC: w x h of one colour.
std::string MakePng(int w, int h, uint32_t bgra) {
  // Needs COM already set up on this thread, which SetUp does with OleInitialize, so call it from
  // a test body. The HRESULTs are not checked: if the factory cannot be made, the next call goes
  // through a null pointer and the test stops there.
  ComPtr<IWICImagingFactory> wic;
  CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic));
  std::vector<uint32_t> px(size_t(w) * h, bgra);
  ComPtr<IWICBitmap> bmp;
  // The stride is in bytes. A 3 x 2 picture has a stride of 12 and a buffer of 6 pixels * 4 = 24
  // bytes. Pixels read as little-endian uint32_t 0xAARRGGBB lie in memory as B, G, R, A, which is
  // what this format expects.
  wic->CreateBitmapFromMemory(w, h, GUID_WICPixelFormat32bppBGRA, w * 4, UINT(px.size() * 4),
                              reinterpret_cast<BYTE*>(px.data()), &bmp);
  ComPtr<IStream> stream;
  // TRUE ties the memory block to the stream: it is freed with the stream's last reference. The
  // bytes are therefore copied into out while stream is still alive.
  CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  ComPtr<IWICBitmapEncoder> enc;
  wic->CreateEncoder(GUID_ContainerFormatPng, nullptr, &enc);
  enc->Initialize(stream.Get(), WICBitmapEncoderNoCache);
  ComPtr<IWICBitmapFrameEncode> frame;
  enc->CreateNewFrame(&frame, nullptr);
  frame->Initialize(nullptr);
  frame->SetSize(w, h);
  // SetPixelFormat takes the format in and out: the encoder may write back the nearest one it
  // supports, so it needs a variable and not the constant.
  WICPixelFormatGUID fmt = GUID_WICPixelFormat32bppBGRA;
  frame->SetPixelFormat(&fmt);
  frame->WriteSource(bmp.Get(), nullptr);
  // The frame has to be committed before its encoder, and both before the bytes are read, or the
  // PNG is incomplete.
  frame->Commit();
  enc->Commit();
  HGLOBAL mem = nullptr;
  GetHGlobalFromStream(stream.Get(), &mem);
  // The length comes from the stream and not from GlobalSize, because the block behind a growing
  // stream can be larger than what was written to it.
  STATSTG st{};
  stream->Stat(&st, STATFLAG_NONAME);
  std::string out(static_cast<const char*>(GlobalLock(mem)), size_t(st.cbSize.QuadPart));
  GlobalUnlock(mem);
  return out;
}

// Gives each test its own temporary folder, its own vault in a subfolder of it, and a hidden
// window standing in as the notch's main window. Documents that play the user's files go directly
// in dir, next to the vault folder, so a test can tell the two apart. A test that wants a restart
// builds a second Vault on the same folder.
class VaultStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // OLE covers COM for WIC, the data objects and the clipboard. If this fails the test body is
    // skipped, but gtest still runs TearDown.
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    dir = qvtest::NewTempDir(L"vault");
    folder = dir + L"\\vault";
    SetNotchIniPathForTest(dir + L"\\notch.ini");
    vault.folderOverride = folder;
    // By default no item gets a picture. A test about thumbnails puts its own source here before
    // it adds anything.
    vault.thumbSource = [](const std::wstring&, std::vector<uint32_t>&, int&, int&) { return false; };
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = UiProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VaultTest.Ui";
    // The result is ignored on purpose: the class is not unregistered in TearDown, so from the
    // second test in one process this call fails and the window uses the class registered earlier.
    RegisterClassExW(&wc);
    ui = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    // The main window is global to the process, so the previous one is kept and put back in
    // TearDown.
    previousMain = NotchMainWindow();
    SetNotchMainWindow(ui);
    // A file outside the temporary folder that plays a user's document; the tests on forged
    // entries check that it still holds these bytes. The process id in its name keeps two test
    // runs at the same time from sharing it.
    victim = L"C:\\users\\Public\\victim-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    qvtest::WriteFileBytes(victim, "precious");
  }
  void TearDown() override {
    // Thumbnails on their way post into the vault: let them land first.
    qvtest::WaitFor([&] {
      Pump(10);
      return !vault.thumbsRunning;
    }, 10000);
    // One more round while the window and the vault both still exist, for messages queued in the
    // meantime.
    Pump(10);
    // Put back before the window is destroyed, so that the global does not name a dead window in
    // between.
    SetNotchMainWindow(previousMain);
    DestroyWindow(ui);
    DeleteFileW(victim.c_str());
    SetNotchIniPathForTest(L"");
    qvtest::RemoveTree(dir);
    OleUninitialize();
  }
  // Dispatches this thread's messages for ms (the step of a wait).
  void Pump(DWORD ms) {
    // The body runs before the time is checked, so even Pump(0) empties the queue once. The null
    // window in PeekMessageW takes messages for every window of this thread.
    DWORD end = GetTickCount() + ms;
    do {
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
      Sleep(5);
    } while (GetTickCount() < end);
  }
  std::wstring Index() const { return folder + L"\\index.ini"; }
  // Writes an entry directly, past the vault's own checks, to forge what an index may claim.
  // Callers create the vault folder first and call Load afterwards to make the vault read it. Size
  // is 8 whatever the file really holds, so no test should rely on it for entries made this way.
  void WriteSection(uint64_t id, int kind, const std::wstring& name, const std::wstring& path, bool owned) {
    std::wstring sec = L"i" + std::to_wstring(id);
    WriteIniString(Index(), sec, L"Kind", std::to_wstring(kind));
    WriteIniString(Index(), sec, L"Name", name);
    WriteIniString(Index(), sec, L"Path", path);
    WriteIniString(Index(), sec, L"Owned", owned ? L"1" : L"0");
    WriteIniString(Index(), sec, L"Size", L"8");
  }
  // Names of the plain files directly in the vault folder, in whatever order the file system gives
  // them; subfolders are left out. A missing folder gives an empty list, so a loop of checks over
  // the result then passes without checking anything.
  std::vector<std::wstring> FolderFiles() {
    std::vector<std::wstring> out;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return out;
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) out.push_back(fd.cFileName);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return out;
  }

  // dir holds everything of one test, folder is the vault inside it and is what Index and
  // FolderFiles work on. A test that moves the vault has to change folder and vault.folderOverride
  // together.
  std::wstring dir, folder, victim;
  HWND ui = nullptr;
  HWND previousMain = nullptr;
  Vault vault;
};

TEST_F(VaultStore, IndexIsUtf16AndReloadsNewestFirst) {
  std::wstring doc = dir + L"\\informe año.txt";
  qvtest::WriteFileBytes(doc, "hola");
  ASSERT_TRUE(vault.AddFile(doc));
  ASSERT_TRUE(vault.AddText(L"  \r\n  primera línea\nsegunda"));
  // Text of nothing but blanks and a file that does not exist are both refused, and the count of 2
  // below shows that neither left an item.
  EXPECT_FALSE(vault.AddText(L" \t\r\n "));
  EXPECT_FALSE(vault.AddFile(dir + L"\\missing.txt"));
  ASSERT_EQ(vault.items.size(), 2u);
  // Kind 1 is text, 0 a file reference and 2 an image. The newest item is at the front, so the
  // text added second is items[0].
  EXPECT_EQ(vault.items[0].kind, 1);
  // The preview starts at the first visible character: the blanks and the empty line in front are
  // gone, the inner line break stays. The accented letter shows as ? because Narrow replaces it,
  // not because the vault lost it.
  EXPECT_EQ(Narrow(vault.items[0].preview), "primera l?nea\nsegunda");

  std::string bytes = qvtest::ReadFileBytes(Index());
  ASSERT_GE(bytes.size(), 2u);
  // FF FE is the byte order mark of UTF-16 little-endian. With it the ini functions of Windows
  // read and write the file as Unicode, and the ñ in the path below survives.
  EXPECT_EQ(uint8_t(bytes[0]), 0xFF);
  EXPECT_EQ(uint8_t(bytes[1]), 0xFE);
  EXPECT_FALSE(qvtest::FileExists(Index() + L".tmp"));
  std::wstring sec = L"i" + std::to_wstring(vault.items[1].id);
  EXPECT_EQ(ReadIniString(Index(), sec, L"Path", L""), doc);
  // A dropped document stays the user's: the vault only refers to it, and 0 here keeps it from
  // being deleted along with its entry.
  EXPECT_EQ(ReadIniString(Index(), sec, L"Owned", L""), L"0");
  EXPECT_EQ(ReadIniString(Index(), sec, L"Size", L""), L"4");

  // A second vault on the same folder has nothing but the index and the files to go by, as after a
  // restart.
  Vault again;
  again.folderOverride = folder;
  again.Load();
  ASSERT_EQ(again.items.size(), 2u);
  EXPECT_EQ(again.items[0].kind, 1);
  EXPECT_EQ(Narrow(again.items[0].preview), "primera l?nea\nsegunda");
  EXPECT_EQ(again.items[1].path, doc);
  EXPECT_GT(again.items[0].id, again.items[1].id);
  // New ids go on above the largest loaded one.
  EXPECT_GT(again.NewId(), again.items[0].id);
}

TEST_F(VaultStore, HostileIndexDeletesNothingOutsideTheFolder) {
  // Owned and text entries that name a user's document, and an entry whose
  // vault file exists under the same last component.
  CreateDirectoryW(folder.c_str(), nullptr);
  // Four forged entries. 5 claims to own a document outside the folder. 6 is a text, whose file
  // counts as the vault's even with Owned at 0. 7 ends in "..", which names no file. 8 claims the
  // index itself as an owned file.
  WriteSection(5, 0, L"victim.txt", victim, true);
  WriteSection(6, 1, L"Texto", victim, false);
  WriteSection(7, 2, L"Imagen", L"C:\\users\\Public\\..", false);
  WriteSection(8, 0, L"index", folder + L"\\index.ini", true);
  // Shares its last component with the victim. Load keeps only that component of a forged path, so
  // entries 5 and 6 resolve to this file instead of the document in Public.
  qvtest::WriteFileBytes(folder + L"\\victim-" + std::to_wstring(GetCurrentProcessId()) + L".txt", "vault copy");
  vault.Load();
  // Both land on the vault's own copy; the ".." and index.ini entries go.
  ASSERT_EQ(vault.items.size(), 2u);
  // rfind with position 0 can only match at the start, so this asks whether the path begins with
  // the vault folder.
  for (const VaultItem& i : vault.items) EXPECT_EQ(i.path.rfind(folder + L"\\", 0), 0u) << Narrow(i.path);

  // The gate itself.
  EXPECT_FALSE(vault.DeleteVaultFile(victim));
  // Begins with the vault folder but climbs out of it, so comparing the start of the path alone
  // would let it through.
  EXPECT_FALSE(vault.DeleteVaultFile(folder + L"\\..\\..\\x.txt"));
  // The index lies in the folder too, yet it is refused: deleting it would lose the list of all
  // items.
  EXPECT_FALSE(vault.DeleteVaultFile(Index()));
  EXPECT_TRUE(qvtest::FileExists(Index()));

  // Both items name the same vault copy, so one of the two removals finds the file already gone.
  // At the end the copy must be deleted, the document untouched and the index still there.
  vault.Remove(vault.items[0].id, true);
  vault.Clear();
  EXPECT_EQ(qvtest::ReadFileBytes(victim), "precious");
  EXPECT_TRUE(FolderFiles().size() == 1 && FolderFiles()[0] == L"index.ini");
}

TEST_F(VaultStore, TrimmingAHostileEntryKeepsTheUsersFile) {
  CreateDirectoryW(folder.c_str(), nullptr);
  std::wstring base = L"victim-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
  qvtest::WriteFileBytes(folder + L"\\" + base, "vault copy");
  // Id 1 is lower than the 100 to 158 used below, and age follows the id, so this entry is the one
  // to be pushed out.
  WriteSection(1, 0, base, victim, true);  // the oldest
  for (int i = 0; i < 59; ++i) {
    std::wstring doc = dir + L"\\d" + std::to_wstring(i) + L".txt";
    qvtest::WriteFileBytes(doc, "d");
    WriteSection(100 + i, 0, L"d", doc, false);
  }
  vault.Load();
  // 1 + 59 = 60 entries, which is exactly the vault's limit. The text added next has to evict one.
  ASSERT_EQ(vault.items.size(), 60u);
  ASSERT_TRUE(vault.AddText(L"nuevo"));
  ASSERT_EQ(vault.items.size(), 60u);
  EXPECT_EQ(qvtest::ReadFileBytes(victim), "precious");
  // Eviction really deletes an owned file, but the one in the vault folder and not the one the
  // entry named in Public.
  EXPECT_FALSE(qvtest::FileExists(folder + L"\\" + base));  // the vault's own copy went
}

TEST_F(VaultStore, UnreadableIndexDeletesNothingAndAReadableOneSweepsStrays) {
  CreateDirectoryW(folder.c_str(), nullptr);
  // The length is given because the bytes begin with a zero, where a plain C string would end: 2 +
  // 7 + 2 + 3 = 14.
  qvtest::WriteFileBytes(Index(), std::string("\x00\x01garbage\xff\xfe[[[", 14));
  // Files that no entry names. With a readable index they would be swept as strays; here the vault
  // cannot know whether the index lists them, so they must stay.
  qvtest::WriteFileBytes(folder + L"\\img_1.png", "x");
  qvtest::WriteFileBytes(folder + L"\\text_2.txt", "y");
  vault.Load();
  EXPECT_TRUE(vault.items.empty());
  EXPECT_TRUE(qvtest::FileExists(folder + L"\\img_1.png"));
  EXPECT_TRUE(qvtest::FileExists(folder + L"\\text_2.txt"));
  // Adding, saving and starting again over it lose nothing either: the
  // index is never written over and nothing is swept by it.
  VaultAddResult add = vault.AddTextResult(L"nuevo");
  // The add is refused outright and does not start a fresh list, since saving that list would
  // replace an index that may still be repaired.
  EXPECT_EQ(add.refusal, VaultRefusal::IndexUnreadable);
  EXPECT_EQ(add.added, 0);
  EXPECT_FALSE(vault.Save());
  EXPECT_TRUE(vault.items.empty());
  Vault restarted;
  restarted.folderOverride = folder;
  restarted.Load();
  EXPECT_TRUE(restarted.blocked);
  EXPECT_TRUE(qvtest::FileExists(folder + L"\\img_1.png"));
  EXPECT_TRUE(qvtest::FileExists(folder + L"\\text_2.txt"));
  // Compared byte for byte, so neither the refused add, the failed save nor the second start has
  // written to it.
  EXPECT_EQ(qvtest::ReadFileBytes(Index()), std::string("\x00\x01garbage\xff\xfe[[[", 14));

  DeleteFileW(Index().c_str());
  // Only the last component counts, and it is compared without regard to case: TEXT_2.TXT on
  // another drive finds text_2.txt in the folder.
  WriteSection(2, 1, L"Texto", L"D:\\moved\\elsewhere\\TEXT_2.TXT", false);  // rebased, no case
  WriteSection(3, 2, L"Imagen", folder + L"\\img_3.png", false);           // file missing: dropped
  qvtest::WriteFileBytes(folder + L"\\stray.bin", "z");
  Vault v2;
  v2.folderOverride = folder;
  v2.Load();
  ASSERT_EQ(v2.items.size(), 1u);
  EXPECT_EQ(v2.items[0].id, 2u);
  // The preview comes from the text file itself, which holds "y"; the entry written above has no
  // preview in it.
  EXPECT_EQ(Narrow(v2.items[0].preview), "y");
  EXPECT_TRUE(qvtest::FileExists(folder + L"\\text_2.txt"));
  // The same file survived the unreadable index above. Now the index can be read and does not list
  // it, so the sweep takes it.
  EXPECT_FALSE(qvtest::FileExists(folder + L"\\img_1.png"));
  EXPECT_FALSE(qvtest::FileExists(folder + L"\\stray.bin"));
  // The missing item left the index.
  EXPECT_EQ(IniSectionNames(Index()), std::vector<std::wstring>{L"i2"});
}

TEST_F(VaultStore, ClockBehindTheIndexDoesNotReuseIds) {
  CreateDirectoryW(folder.c_str(), nullptr);
  // Far above any id drawn from today's clock, yet with room below the signed 64-bit maximum, so
  // adding 1 does not overflow.
  const uint64_t future = 0x7000000000000000ull;
  qvtest::WriteFileBytes(folder + L"\\text_" + std::to_wstring(future) + L".txt", "old");
  // The path is a bare file name with no folder, which Load also resolves inside the vault folder.
  WriteSection(future, 1, L"Texto", L"text_" + std::to_wstring(future) + L".txt", false);
  vault.Load();
  ASSERT_EQ(vault.items.size(), 1u);
  ASSERT_TRUE(vault.AddText(L"new"));
  // The new id is one above the largest loaded and not a value from the clock. A lower one would
  // sort the new item as older than the loaded one.
  EXPECT_EQ(vault.items[0].id, future + 1);
  // The file of the loaded item was not written over by the new text.
  EXPECT_EQ(qvtest::ReadFileBytes(folder + L"\\text_" + std::to_wstring(future) + L".txt"), "old");
}

TEST_F(VaultStore, ModeIsWrittenAndAnyNonZeroReadsAsMove) {
  vault.SetMode(true);
  EXPECT_EQ(ReadIniString(NotchIniPath(), L"Vault", L"Mode", L""), L"1");
  Vault a;
  a.folderOverride = folder;
  a.Load();
  EXPECT_TRUE(a.moveMode);
  // A value that SetMode does not write for either mode, as a hand-edited file might hold.
  WriteIniString(NotchIniPath(), L"Vault", L"Mode", L"7");
  // Load on a vault that is already loaded reads the mode again; this test depends on that for
  // both of its later checks.
  a.Load();
  EXPECT_TRUE(a.moveMode);
  vault.SetMode(false);
  a.Load();
  EXPECT_FALSE(a.moveMode);
}

// Builds the block of a file group descriptor: a UINT count directly followed by one
// FILEDESCRIPTORW. The size goes into the low 32 bits only, so declaredSize has to stay below 4
// GB.
std::vector<uint8_t> GroupDescriptor(const std::wstring& name, uint64_t declaredSize, bool folderFlag = false) {
  std::vector<uint8_t> b(sizeof(UINT) + sizeof(FILEDESCRIPTORW), 0);
  UINT one = 1;
  memcpy(b.data(), &one, sizeof(one));
  FILEDESCRIPTORW fd{};
  // The flags say which fields a reader may believe. Without FD_ATTRIBUTES the directory attribute
  // set below would not count.
  fd.dwFlags = FD_FILESIZE | (folderFlag ? FD_ATTRIBUTES : 0);
  fd.dwFileAttributes = folderFlag ? FILE_ATTRIBUTE_DIRECTORY : 0;
  fd.nFileSizeLow = DWORD(declaredSize);
  // The structure is zeroed and at most MAX_PATH - 1 characters are copied, so the name stays
  // terminated even when it is cut.
  wcsncpy(fd.cFileName, name.c_str(), MAX_PATH - 1);
  memcpy(b.data() + sizeof(UINT), &fd, sizeof(fd));
  return b;
}

TEST_F(VaultStore, VirtualFileLandsInTheFolderUnderItsLastComponent) {
  auto* obj = new DataObj();
  // A name from the drag source may hold a whole path. Used as it stands it would climb out of the
  // vault into the Startup folder; only x.lnk may remain of it.
  std::vector<uint8_t> group = GroupDescriptor(L"..\\..\\Start Menu\\Programs\\Startup\\x.lnk", 4);
  obj->Add(ClipFormatFileGroupW(), MakeClipboardGlobal(group.data(), group.size()));
  // The descriptor declares 4 bytes while the block holds 15, so "LNK!" is stored and the rest is
  // left out.
  obj->Add(ClipFormatFileContents(), MakeClipboardGlobal("LNK!extra bytes", 15));  // cut to 4
  EXPECT_EQ(vault.AddFrom(obj), 1);
  // Drops the reference that came with new. The checks below therefore run on the stored file and
  // no longer on the source's memory.
  obj->Release();
  ASSERT_EQ(vault.items.size(), 1u);
  const VaultItem& i = vault.items[0];
  EXPECT_EQ(i.kind, 0);
  EXPECT_TRUE(i.owned);
  EXPECT_EQ(Narrow(i.name), "x.lnk");
  // The id in front keeps two files of the same name apart in the folder.
  EXPECT_EQ(i.path, folder + L"\\" + std::to_wstring(i.id) + L"_x.lnk");
  EXPECT_EQ(qvtest::ReadFileBytes(i.path), "LNK!");
  EXPECT_EQ(i.size, 4u);
  std::wstring sec = L"i" + std::to_wstring(i.id);
  EXPECT_EQ(ReadIniString(Index(), sec, L"Owned", L""), L"1");

  // A folder descriptor and a stream-less source add nothing.
  auto* dirObj = new DataObj();
  std::vector<uint8_t> dirGroup = GroupDescriptor(L"carpeta", 0, true);
  dirObj->Add(ClipFormatFileGroupW(), MakeClipboardGlobal(dirGroup.data(), dirGroup.size()));
  dirObj->Add(ClipFormatFileContents(), MakeClipboardGlobal("", 0));
  EXPECT_EQ(vault.AddFrom(dirObj), 0);
  dirObj->Release();
  // A count beyond the block is cut to what the block holds.
  auto* lying = new DataObj();
  std::vector<uint8_t> lie = GroupDescriptor(L"y.txt", 2);
  UINT many = 1000;
  // Overwrites the count at the start of the block with 1000 while one descriptor follows it. A
  // reader that believed the count would run far past the end of the memory.
  memcpy(lie.data(), &many, sizeof(many));
  lying->Add(ClipFormatFileGroupW(), MakeClipboardGlobal(lie.data(), lie.size()));
  lying->Add(ClipFormatFileContents(), MakeClipboardGlobal("ok", 2));
  EXPECT_EQ(vault.AddFrom(lying), 1);
  lying->Release();
}

// A stream that fails after its first chunk.
class FailingStream final : public IStream {
 public:
  // AddRef comes with every pointer handed out, as COM requires; an unknown interface gives a null
  // pointer and E_NOINTERFACE.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IStream || riid == IID_ISequentialStream) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is copied first because refs is gone once the object has deleted itself. This also
    // means the object must be made with new.
    ULONG n = --refs;
    if (!n) delete this;
    return n;
  }
  // The first call fills the caller's whole buffer and the second fails. The copy has therefore
  // already received data when the error comes, which is the state that could leave half a file
  // behind.
  HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* got) override {
    if (reads++ == 0) {
      memset(pv, 'a', cb);
      *got = cb;
      return S_OK;
    }
    *got = 0;
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  // With neither Stat nor Seek a reader cannot ask for the length in advance and has to find the
  // end, or the error, by reading.
  HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }
  // Starts at 1 for the creator, who gives that reference away or releases it.
  ULONG refs = 1;
  int reads = 0;
};

// Offers one virtual file whose contents come as a failing stream.
class StreamData final : public IDataObject {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IDataObject) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG n = --refs;
    if (!n) delete this;
    return n;
  }
  // Serves two formats: the descriptor as a memory block and the contents as a stream. The medium
  // is cleared first, so pUnkForRelease is null and the receiver frees what it got through the
  // usual ReleaseStgMedium.
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* f, STGMEDIUM* m) override {
    *m = STGMEDIUM{};
    if (f->cfFormat == ClipFormatFileGroupW()) {
      std::vector<uint8_t> g = GroupDescriptor(L"big.bin", 0);
      m->tymed = TYMED_HGLOBAL;
      m->hGlobal = MakeClipboardGlobal(g.data(), g.size());
      return S_OK;
    }
    // tymed is a set of bits, since a caller may accept several media at once; it is tested with &
    // and not with ==. A caller that takes memory blocks only gets DV_E_FORMATETC.
    if (f->cfFormat == ClipFormatFileContents() && (f->tymed & TYMED_ISTREAM)) {
      m->tymed = TYMED_ISTREAM;
      // The stream's first reference passes to the caller with the medium, so there is no Release
      // here.
      m->pstm = new FailingStream();
      return S_OK;
    }
    return DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC*) override { return DV_E_FORMATETC; }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  ULONG refs = 1;
};

TEST_F(VaultStore, AStreamFailingMidCopyLeavesNoFile) {
  auto* data = new StreamData();
  EXPECT_EQ(vault.AddFrom(data), 0);
  data->Release();
  EXPECT_TRUE(vault.items.empty());
  // index.ini may or may not have been written by now; anything else would be the remains of the
  // broken copy.
  for (const std::wstring& f : FolderFiles()) EXPECT_EQ(f, L"index.ini");
}

TEST_F(VaultStore, SourcesInOrderFilesImagesText) {
  std::wstring a = dir + L"\\a.txt", b = dir + L"\\b.txt";
  auto* files = new DataObj();
  files->Add(CF_HDROP, [&] {
    std::vector<uint8_t> d = DropFilesBytes({a, b});
    return MakeClipboardGlobal(d.data(), d.size());
  }());
  // 16 bytes are 7 letters and the terminator at 2 bytes each. The files come first, so this text
  // must not become a third item.
  files->Add(CF_UNICODETEXT, MakeClipboardGlobal(L"ignored", 16));
  EXPECT_EQ(vault.AddFrom(files), 2);  // no existence check for dropped paths
  files->Release();
  ASSERT_EQ(vault.items.size(), 2u);
  // Within one drop the order of the source is kept, with its first file at the front. Added one
  // by one the two would end up the other way round.
  EXPECT_EQ(vault.items[0].path, a);
  EXPECT_EQ(vault.items[1].path, b);

  // A "PNG" block without the signature is refused; the text then wins.
  auto* fakePng = new DataObj();
  fakePng->Add(ClipFormatPng(), MakeClipboardGlobal("not a png at all", 16));
  // 5 bytes are 4 characters and the terminator. E9 is é in the Western ANSI code page, and the
  // file stores it as UTF-8, hence C3 A9 below.
  fakePng->Add(CF_TEXT, MakeClipboardGlobal("caf\xe9", 5));
  EXPECT_EQ(vault.AddFrom(fakePng), 1);
  fakePng->Release();
  EXPECT_EQ(vault.items[0].kind, 1);
  EXPECT_EQ(qvtest::ReadFileBytes(vault.items[0].path), "caf\xc3\xa9");

  // As 0xAARRGGBB this is opaque blue.
  std::string png = MakePng(3, 2, 0xFF0000FF);
  auto* image = new DataObj();
  image->Add(ClipFormatPng(), MakeClipboardGlobal(png.data(), png.size()));
  EXPECT_EQ(vault.AddFrom(image), 1);
  image->Release();
  EXPECT_EQ(vault.items[0].kind, 2);
  EXPECT_EQ(Narrow(vault.items[0].name), "Imagen");
  // An image offered as PNG is stored exactly as it came, without being decoded and written again.
  EXPECT_EQ(qvtest::ReadFileBytes(vault.items[0].path), png);

  auto* nothing = new DataObj();
  // A source with nothing but a link format adds no item: neither files, an image nor text is on
  // offer.
  nothing->Add(static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"UniformResourceLocatorW")),
               MakeClipboardGlobal(L"https://x", 20));
  EXPECT_EQ(vault.AddFrom(nothing), 0);
  nothing->Release();
  // Two files, one text and one image from the four sources.
  EXPECT_EQ(vault.items.size(), 4u);
}

// A dragged CF_HDROP whose list does not end inside its block, or whose
// pFiles points past it, adds no reference; the text beside it is stored.
TEST_F(VaultStore, ForgedFileListsAddNoReference) {
  // 20 is the size of DROPFILES, so pFiles = 20 points right behind the header. The first two
  // blocks use it with lists that lack their closing zeros. In the third the list is well formed,
  // but pFiles points far outside the block.
  auto forged = [](DWORD pFiles, const std::wstring& names) {
    std::vector<uint8_t> b = shelftest::DropFilesBlock(pFiles, true, shelftest::WideBytes(names));
    return MakeClipboardGlobal(b.data(), b.size());
  };
  HGLOBAL blocks[] = {
      forged(20, dir + L"\\a.txt" + std::wstring(2000, L'x')),
      forged(20, std::wstring(dir + L"\\a.txt") + L'\0' + dir + L"\\b.txt"),
      forged(0x7FFFFFF0, std::wstring(L"C:\\a\0\0", 6)),
  };
  for (HGLOBAL block : blocks) {
    auto* data = new DataObj();
    data->Add(CF_HDROP, block);
    data->Add(CF_UNICODETEXT, MakeClipboardGlobal(L"texto", 12));
    // The answer is 1 for the text alone. A damaged file list does not make the whole drop fail,
    // it passes the turn to the next format.
    EXPECT_EQ(vault.AddFrom(data), 1);
    data->Release();
    ASSERT_FALSE(vault.items.empty());
    EXPECT_EQ(vault.items[0].kind, 1);
  }
  EXPECT_EQ(vault.items.size(), 3u);
  for (const VaultItem& item : vault.items) EXPECT_NE(item.kind, 0);
}

TEST_F(VaultStore, DibBecomesAPngAndABrokenOneLeavesNothing) {
  std::vector<uint32_t> px = {0xFF112233u, 0xFF445566u, 0xFF778899u, 0xFFAABBCCu};
  // A packed DIB, header and pixels in one block, as the clipboard carries it. For 2 x 2 the
  // pixels take 16 bytes.
  std::vector<uint8_t> dib = BgraToDib(px.data(), 2, 2);
  ASSERT_TRUE(vault.AddDib(dib));
  ASSERT_EQ(vault.items.size(), 1u);
  std::wstring path = vault.items[0].path;
  EXPECT_EQ(path, folder + L"\\img_" + std::to_wstring(vault.items[0].id) + L".png");
  std::string bytes = qvtest::ReadFileBytes(path);
  ASSERT_GE(bytes.size(), 8u);
  // A PNG starts with one byte that is not a letter, followed by the letters PNG, hence the offset
  // of 1.
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  // One byte short is enough: the header still promises 2 x 2 pixels that the block no longer
  // holds in full, so reading them would run past its end.
  dib.resize(dib.size() - 1);
  EXPECT_FALSE(vault.AddDib(dib));
  EXPECT_EQ(FolderFiles().size(), 2u);  // index.ini and the first image
  EXPECT_TRUE(vault.SaveDibAsPng(BgraToDib(px.data(), 2, 2), dir + L"\\out.png"));
  EXPECT_EQ(qvtest::ReadFileBytes(dir + L"\\out.png").substr(1, 3), "PNG");
}

TEST_F(VaultStore, SaveAsReencodesJpegAndBmpAndCopiesTheRest) {
  std::string png = MakePng(4, 4, 0xFF20A040);
  auto* image = new DataObj();
  image->Add(ClipFormatPng(), MakeClipboardGlobal(png.data(), png.size()));
  ASSERT_EQ(vault.AddFrom(image), 1);
  image->Release();
  uint64_t id = vault.items[0].id;
  ASSERT_TRUE(vault.SaveAs(id, dir + L"\\a.jpg"));
  // The capital letters are deliberate: the target format is chosen by the extension without
  // regard to case.
  ASSERT_TRUE(vault.SaveAs(id, dir + L"\\a.BMP"));
  ASSERT_TRUE(vault.SaveAs(id, dir + L"\\a.png"));
  // An extension that is not re-encoded gets a plain copy, so this file holds PNG bytes under the
  // name .webp, as the comparison below shows.
  ASSERT_TRUE(vault.SaveAs(id, dir + L"\\a.webp"));
  std::string jpg = qvtest::ReadFileBytes(dir + L"\\a.jpg");
  ASSERT_GE(jpg.size(), 2u);
  EXPECT_EQ(uint8_t(jpg[0]), 0xFF);
  // FF D8 opens a JPEG, so the file was really encoded again and not just renamed.
  EXPECT_EQ(uint8_t(jpg[1]), 0xD8);
  EXPECT_EQ(qvtest::ReadFileBytes(dir + L"\\a.BMP").substr(0, 2), "BM");
  EXPECT_EQ(qvtest::ReadFileBytes(dir + L"\\a.png"), png);
  EXPECT_EQ(qvtest::ReadFileBytes(dir + L"\\a.webp"), png);
  // Never onto its own source; nothing for an unknown id.
  EXPECT_FALSE(vault.SaveAs(id, vault.items[0].path));
  // The refusal has to come before the target is opened for writing, since that would empty the
  // source.
  EXPECT_EQ(qvtest::ReadFileBytes(vault.items[0].path), png);
  EXPECT_FALSE(vault.SaveAs(id + 12345, dir + L"\\b.png"));
}

// Copies one format out of the clipboard. The two texts in angle brackets keep a clipboard that
// did not open apart from a format that is not there, and appear in the message of a failed
// comparison. The handle belongs to the clipboard and must not be freed here.
std::string ClipboardBlock(UINT format) {
  std::string out;
  if (!OpenClipboard(nullptr)) return "<closed>";
  if (HANDLE h = GetClipboardData(format)) {
    out.assign(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
    GlobalUnlock(h);
  } else {
    out = "<none>";
  }
  // Reached with or without the format; a clipboard left open would block the next copy.
  CloseClipboard();
  return out;
}

TEST_F(VaultStore, CopyToClipboardByKind) {
  ASSERT_TRUE(vault.AddText(L"hola mundo"));
  ASSERT_TRUE(vault.CopyToClipboard(vault.items[0].id));
  std::string text = ClipboardBlock(CF_UNICODETEXT);
  // Built from a pointer, the string ends at the first zero, so spare bytes at the end of the
  // block do no harm.
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(text.data())), L"hola mundo");
  // The owner is the window that SetUp made the main one, so the vault opens the clipboard in the
  // name of the notch.
  EXPECT_EQ(GetClipboardOwner(), ui);

  std::string png = MakePng(3, 2, 0xFF0000FF);
  auto* image = new DataObj();
  image->Add(ClipFormatPng(), MakeClipboardGlobal(png.data(), png.size()));
  ASSERT_EQ(vault.AddFrom(image), 1);
  image->Release();
  ASSERT_TRUE(vault.CopyToClipboard(vault.items[0].id));
  std::string dib = ClipboardBlock(CF_DIB);
  // A 40-byte BITMAPINFOHEADER and 3 * 2 * 4 = 24 bytes of pixels. There is no palette and there
  // are no masks in between, which is why the first pixel is read at offset 40.
  ASSERT_GE(dib.size(), 40u + 24u);
  BITMAPINFOHEADER h;
  memcpy(&h, dib.data(), sizeof(h));
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, 3);
  EXPECT_EQ(h.biHeight, 2);
  EXPECT_EQ(h.biBitCount, 32);
  uint32_t first;
  memcpy(&first, dib.data() + 40, 4);
  // The whole picture has one colour, so the check holds whether the rows run from the top or from
  // the bottom. The alpha byte comes through as well.
  EXPECT_EQ(first, 0xFF0000FFu);
  // An image goes out in both forms at once: the DIB for programs that know no PNG, and the stored
  // PNG bytes unchanged.
  EXPECT_EQ(ClipboardBlock(ClipFormatPng()), png);

  std::wstring doc = dir + L"\\doc.txt";
  qvtest::WriteFileBytes(doc, "d");
  ASSERT_TRUE(vault.AddFile(doc));
  ASSERT_TRUE(vault.CopyToClipboard(vault.items[0].id));
  std::string drop = ClipboardBlock(CF_HDROP);
  ASSERT_GT(drop.size(), 20u);
  // The list of names starts right behind the 20 bytes of DROPFILES; the first name ends at its
  // own zero.
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(drop.data() + 20)), doc);
  std::string effect = ClipboardBlock(ClipFormatPreferredEffect());
  ASSERT_GE(effect.size(), 4u);
  // The low byte of the effect, where 1 is DROPEFFECT_COPY: pasting copies the document and does
  // not move it away.
  EXPECT_EQ(effect[0], 1);

  // An item whose file is gone leaves the clipboard as it was.
  DeleteFileW(doc.c_str());
  // The file is checked before the clipboard is emptied; the other way round a failed copy would
  // cost the user what was on it.
  EXPECT_FALSE(vault.CopyToClipboard(vault.items[0].id));
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(ClipboardBlock(CF_HDROP).data() + 20)), doc);
}

TEST_F(VaultStore, ThumbnailsArriveOnceForItemsThatAreNotText) {
  int asked = 0;
  // The source holds asked by reference, and asked ends with the test body, before TearDown runs.
  // That is why the body itself waits for the thumbnails and leaves no request running.
  vault.thumbSource = [&asked](const std::wstring& path, std::vector<uint32_t>& px, int& w, int& h) {
    ++asked;
    if (path.find(L"blank") != std::wstring::npos) {
      // Reports success with one pixel that is zero throughout, a picture in which nothing can be
      // seen.
      px = {0};
      w = h = 1;
      return true;
    }
    // Alpha is 0 in all four pixels but the colour is not, as with sources that leave alpha unset.
    // The vault takes that for an opaque picture, so 0x00808080 becomes 0xFF808080.
    px.assign(4, 0x00808080u);  // no alpha: made opaque
    w = h = 2;
    return true;
  };
  int changes = 0;
  vault.onChanged = [&changes] { ++changes; };
  std::wstring a = dir + L"\\a.txt", blank = dir + L"\\blank.txt";
  qvtest::WriteFileBytes(a, "a");
  qvtest::WriteFileBytes(blank, "b");
  ASSERT_TRUE(vault.AddFile(a));
  ASSERT_TRUE(vault.AddText(L"texto"));
  ASSERT_TRUE(vault.AddFile(blank));
  ASSERT_TRUE(qvtest::WaitFor(
      [&] {
        Pump(10);
        // The newest is in front: blank is items[0], the text items[1] and a.txt items[2]. Asking
        // for the picture as well keeps the wait from ending before the first request has got
        // anywhere.
        return !vault.thumbsRunning && vault.Find(vault.items[2].id)->thumb != nullptr;
      },
      10000));
  // One call for each of the two files and none for the text.
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(vault.items[0].thumb);  // the blank answer counts as none
  EXPECT_FALSE(vault.items[1].thumb);  // text
  ASSERT_TRUE(vault.items[2].thumb);
  EXPECT_EQ(vault.items[2].thumb->pixels[0], 0xFF808080u);
  // A second request, were it made, would run until it posted its answer.
  vault.RequestThumbs();
  ASSERT_TRUE(qvtest::WaitFor([&] {
    Pump(10);
    return !vault.thumbsRunning;
  }, 10000));
  EXPECT_EQ(asked, 2);
}

// ---- what no index trouble, failed save or full vault may lose ----

// Holds index.ini open as a backup or sync tool would, with the given share.
class IndexHolder {
 public:
  // A share of 0 keeps everybody else from opening the file at all. FILE_SHARE_READ still lets
  // them read it but stops them from writing, replacing or deleting it. The first gives an
  // unreadable index, the second a failed save.
  IndexHolder(const std::wstring& path, DWORD share)
      : h_(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~IndexHolder() { Release(); }
  bool Held() const { return h_ != INVALID_HANDLE_VALUE; }
  // May be called more than once: the handle is reset after closing, so the destructor does
  // nothing after an early release.
  void Release() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE h_;
};

TEST_F(VaultStore, NoIndexTroubleOrFailedSaveLosesAListedFile) {
  // Each case starts from a vault of two texts and an image, does harm to
  // its index at a start or before an add, and ends with a start of the
  // vault that must list all three with their files.
  enum Harm { HeldAtStart, HeldBeforeAdd, CutShort, Emptied, Deleted };
  // HeldBeforeAdd is the one harm done after Load; the others are in place before it. refusal also
  // decides the counts expected further down.
  struct Case {
    const char* name;
    Harm harm;
    VaultRefusal refusal;  // what the add in between says
  } cases[] = {
      {"held without sharing at the start", HeldAtStart, VaultRefusal::IndexUnreadable},
      {"held so that the save is refused", HeldBeforeAdd, VaultRefusal::SaveFailed},
      {"cut short", CutShort, VaultRefusal::IndexUnreadable},
      {"emptied", Emptied, VaultRefusal::IndexUnreadable},
      {"deleted (the kept copy stands in)", Deleted, VaultRefusal::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets an empty folder, since the file count at the end would include the leftovers
    // of the one before.
    qvtest::RemoveTree(folder);
    Vault first;
    first.folderOverride = folder;
    first.thumbSource = vault.thumbSource;
    first.Load();
    ASSERT_TRUE(first.AddText(L"uno"));
    ASSERT_TRUE(first.AddText(L"dos"));
    std::vector<uint32_t> px(4, 0xFF336699u);
    ASSERT_TRUE(first.AddDib(BgraToDib(px.data(), 2, 2)));
    std::vector<std::wstring> files;
    for (const VaultItem& i : first.items) files.push_back(i.path);
    // The complete index, kept so that the damaged cases can be mended later with exactly these
    // bytes.
    const std::string whole = qvtest::ReadFileBytes(Index());

    std::unique_ptr<IndexHolder> holder;
    Vault next;
    next.folderOverride = folder;
    next.thumbSource = vault.thumbSource;
    switch (c.harm) {
      case HeldAtStart: holder = std::make_unique<IndexHolder>(Index(), 0); break;
      case CutShort: qvtest::WriteFileBytes(Index(), whole.substr(0, whole.size() / 2 + 1)); break;
      case Emptied: qvtest::WriteFileBytes(Index(), ""); break;
      case Deleted: DeleteFileW(Index().c_str()); break;
      case HeldBeforeAdd: break;
    }
    next.Load();
    // The index has been read by now, so the items are known and only writing is blocked. Held
    // earlier with this share, it would not have hindered the loading.
    if (c.harm == HeldBeforeAdd) holder = std::make_unique<IndexHolder>(Index(), FILE_SHARE_READ);
    if (holder) {
      ASSERT_TRUE(holder->Held());
    }
    // Blocked means that the index could not be read. A failed save does not block, and with a
    // deleted index the kept copy is loaded instead.
    EXPECT_EQ(next.blocked, c.refusal == VaultRefusal::IndexUnreadable);
    VaultAddResult add = next.AddTextResult(L"tres");
    EXPECT_EQ(add.refusal, c.refusal);
    EXPECT_EQ(add.added, c.refusal == VaultRefusal::None ? 1 : 0);
    if (c.refusal != VaultRefusal::None) {
      EXPECT_NE(VaultAddMessage(add), L"Guardado en la bóveda");
      // After a failed save the new text is taken back out and the three loaded items remain. A
      // blocked vault has loaded none, hence 0.
      EXPECT_EQ(next.items.size(), c.harm == HeldBeforeAdd ? 3u : 0u);
    }
    // Removing and emptying change nothing either while the index is in trouble.
    if (c.refusal != VaultRefusal::None && !next.items.empty()) {
      // Only the failed-save case gets here, since a blocked vault has no items. Had Remove
      // deleted the file before saving, the index on disk would still list a file that is gone.
      EXPECT_FALSE(next.Remove(next.items[0].id, true));
      EXPECT_FALSE(next.Clear());
      EXPECT_EQ(next.items.size(), 3u);
    }
    for (const std::wstring& f : files) EXPECT_TRUE(qvtest::FileExists(f)) << Narrow(f);
    // Has to come before the restart, which otherwise would find the index still locked.
    if (holder) holder->Release();
    // The vault does not repair a damaged index by itself. A held index only needed its release,
    // and a deleted one was made good from the kept copy.
    if (c.harm == CutShort || c.harm == Emptied) qvtest::WriteFileBytes(Index(), whole);  // the user mends it

    Vault restarted;
    restarted.folderOverride = folder;
    restarted.thumbSource = vault.thumbSource;
    restarted.Load();
    EXPECT_FALSE(restarted.blocked);
    for (const std::wstring& f : files) {
      EXPECT_TRUE(qvtest::FileExists(f)) << Narrow(f);
      bool listed = false;
      for (const VaultItem& i : restarted.items) listed = listed || i.path == f;
      EXPECT_TRUE(listed) << Narrow(f);
    }
    // The three original items, and the fourth where the add went through, which is the deleted
    // index alone.
    EXPECT_EQ(restarted.items.size(), c.refusal == VaultRefusal::None ? 4u : 3u);
    // A refused add leaves no file behind.
    EXPECT_EQ(FolderFiles().size(), restarted.items.size() + 1);
  }
}

TEST_F(VaultStore, ABlockedVaultLoadsAgainAtItsNextUse) {
  ASSERT_TRUE(vault.AddText(L"uno"));
  std::wstring file = vault.items[0].path;
  Vault next;
  next.folderOverride = folder;
  next.thumbSource = vault.thumbSource;
  {
    // The braces end the lock: the destructor closes the handle before the add below.
    IndexHolder holder(Index(), 0);
    ASSERT_TRUE(holder.Held());
    next.Load();
    EXPECT_TRUE(next.blocked);
    // Not counting as loaded is what makes the next use try again; had it been set, the vault
    // would go on with an empty list.
    EXPECT_FALSE(next.loaded);
    EXPECT_TRUE(next.items.empty());
  }
  // The other program let go: the next add loads first and keeps what was there.
  ASSERT_TRUE(next.AddText(L"dos"));
  EXPECT_FALSE(next.blocked);
  ASSERT_EQ(next.items.size(), 2u);
  EXPECT_EQ(next.items[1].path, file);
  // Both the index and its kept copy are checked. Starting from the empty list would have left one
  // section here and lost the first text.
  EXPECT_EQ(IniSectionNames(Index()).size(), 2u);
  EXPECT_EQ(IniSectionNames(next.BackupPath()).size(), 2u);
}

TEST_F(VaultStore, AnIndexCutAtALineKeepsTheFilesTheKeptCopyLists) {
  // index.ini replaced behind the vault's back by an older, shorter one
  // (a sync tool): the files only the kept copy lists come back as items
  // instead of being swept.
  ASSERT_TRUE(vault.AddText(L"uno"));
  // Lists "uno" alone. The kept copy is written with the second save and knows both, so it is the
  // only record of "dos" once the older bytes are back.
  const std::string older = qvtest::ReadFileBytes(Index());
  ASSERT_TRUE(vault.AddText(L"dos"));
  std::vector<std::wstring> files = {vault.items[0].path, vault.items[1].path};
  qvtest::WriteFileBytes(Index(), older);
  Vault next;
  next.folderOverride = folder;
  next.Load();
  ASSERT_EQ(next.items.size(), 2u);
  for (const std::wstring& f : files) EXPECT_TRUE(qvtest::FileExists(f)) << Narrow(f);
  // Load writes the recovered entry back to the index, so the next start does not depend on the
  // kept copy again.
  EXPECT_EQ(IniSectionNames(Index()).size(), 2u);
}

TEST_F(VaultStore, ManyItemsTakeOnlyTheRoomLeftAndKeepTheOwnedOnes) {
  ASSERT_TRUE(vault.AddText(L"uno"));
  ASSERT_TRUE(vault.AddText(L"dos"));
  // Taken before the drop: texts[0] is "dos" and texts[1] is "uno", because the newest comes
  // first.
  std::vector<std::wstring> texts = {vault.items[0].path, vault.items[1].path};
  std::vector<std::wstring> paths;
  // These files are not created; dropped paths are taken without looking for them.
  for (int i = 0; i < 70; ++i) paths.push_back(dir + L"\\f" + std::to_wstring(i) + L".txt");
  auto* files = new DataObj();
  std::vector<uint8_t> block = DropFilesBytes(paths);
  files->Add(CF_HDROP, MakeClipboardGlobal(block.data(), block.size()));
  VaultAddResult r = vault.AddFromData(files);
  EXPECT_EQ(r.offered, 70);
  // The limit is 60 and two places are taken, so 58 of the 70 fit. Nothing is evicted for a drop
  // of several items, and the two texts stay.
  EXPECT_EQ(r.added, 58);
  EXPECT_TRUE(r.full);
  EXPECT_EQ(VaultAddMessage(r), L"Guardados 58 de 70: la bóveda está llena");
  ASSERT_EQ(vault.items.size(), 60u);
  // The first 58 in the order of the source are kept, paths[0] to paths[57], and the last 12 are
  // left out.
  EXPECT_EQ(vault.items[0].path, paths[0]);
  EXPECT_EQ(vault.items[57].path, paths[57]);
  for (const std::wstring& t : texts) EXPECT_TRUE(qvtest::FileExists(t)) << Narrow(t);
  // A full vault takes none of several, and says so.
  r = vault.AddFromData(files);
  files->Release();
  // The same 58 paths replace their references; the 12 others find no room.
  EXPECT_EQ(r.added, 58);
  EXPECT_TRUE(r.full);
  for (const std::wstring& t : texts) EXPECT_TRUE(qvtest::FileExists(t)) << Narrow(t);
  // Unlike the dropped paths these files do exist, so the refusal below can only come from the
  // lack of room and not from a missing file.
  for (int i = 0; i < 3; ++i) qvtest::WriteFileBytes(dir + L"\\n" + std::to_wstring(i) + L".txt", "n");
  r = vault.AddFiles({dir + L"\\n0.txt", dir + L"\\n1.txt", dir + L"\\n2.txt"});
  EXPECT_EQ(r.added, 0);
  EXPECT_EQ(VaultAddMessage(r), L"La bóveda está llena");
  // One item into a full vault still pushes out the oldest, and says so
  // when that was the vault's own file.
  r = vault.AddTextResult(L"tres");
  EXPECT_EQ(r.added, 1);
  EXPECT_TRUE(r.evictedOwned);
  EXPECT_EQ(VaultAddMessage(r), L"Guardado en la bóveda; se quitó el elemento más antiguo");
  EXPECT_FALSE(qvtest::FileExists(texts[1]));  // "uno", the oldest
  EXPECT_TRUE(qvtest::FileExists(texts[0]));

  Vault restarted;
  restarted.folderOverride = folder;
  restarted.Load();
  EXPECT_EQ(restarted.items.size(), 60u);
  EXPECT_TRUE(qvtest::FileExists(texts[0]));
  // The text that pushed out the oldest item was saved as well and is found again under the same
  // id.
  EXPECT_TRUE(restarted.Find(vault.items[0].id) != nullptr);
}

TEST_F(VaultStore, ANameWindowsWouldCutIsStoredAsTheFileSystemKeepsIt) {
  // A folder path of 229 characters leaves 8 for the name: "       .x"
  // once became "archivo.", a file Windows creates as "archivo".
  std::wstring deep = dir + L"\\";
  while (deep.size() < 229) deep += L'd';
  // The loop stops at 229 or more, so this also cuts a temporary path that was too long to begin
  // with. The whole test rests on this exact length.
  deep.resize(229);
  // Set before the vault's first use, so that it loads from here and not from the folder given in
  // SetUp.
  vault.folderOverride = deep;
  folder = deep;
  auto* obj = new DataObj();
  std::vector<uint8_t> group = GroupDescriptor(L"       .x", 4);
  obj->Add(ClipFormatFileGroupW(), MakeClipboardGlobal(group.data(), group.size()));
  obj->Add(ClipFormatFileContents(), MakeClipboardGlobal("data", 4));
  ASSERT_EQ(vault.AddFrom(obj), 1);
  obj->Release();
  const VaultItem& i = vault.items[0];
  // Windows drops dots and spaces at the end of a name when it creates a file. An index entry with
  // such an ending would name a file that is stored under another name.
  EXPECT_NE(i.path.back(), L'.');
  EXPECT_NE(i.path.back(), L' ');
  EXPECT_TRUE(qvtest::FileExists(i.path)) << Narrow(i.path);
  EXPECT_EQ(ReadIniString(Index(), L"i" + std::to_wstring(i.id), L"Path", L""), i.path);
  Vault restarted;
  restarted.folderOverride = deep;
  restarted.Load();
  ASSERT_EQ(restarted.items.size(), 1u);
  // The restart finds the file by the path in the index. Had the two names differed, the entry
  // would have been dropped as missing and the file swept as a stray.
  EXPECT_EQ(qvtest::ReadFileBytes(restarted.items[0].path), "data");
  qvtest::RemoveTree(deep);
}

TEST_F(VaultStore, AHugeFrameIsRefusedAndNeverDecoded) {
  const std::string png = vaulttest::HugePng(30000);
  // Less than 1 MiB when encoded, so it is the size of the frame and not the number of bytes that
  // gets it refused. A frame 30000 pixels square would take 3.6 GB at 4 bytes a pixel.
  ASSERT_LT(png.size(), 1u << 20);
  auto* image = new DataObj();
  image->Add(ClipFormatPng(), MakeClipboardGlobal(png.data(), png.size()));
  VaultAddResult r = vault.AddFromData(image);
  image->Release();
  EXPECT_EQ(r.added, 0);
  EXPECT_EQ(VaultAddMessage(r), L"No se pudo guardar");
  EXPECT_TRUE(vault.items.empty());
  for (const std::wstring& f : FolderFiles()) EXPECT_EQ(f, L"index.ini");
  // One at the limit's edge is taken.
  const std::string edge = vaulttest::HugePng(kMaxToastFrameSide);
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(PngFrameSize(reinterpret_cast<const uint8_t*>(edge.data()), edge.size(), w, h));
  EXPECT_EQ(w, kMaxToastFrameSide);
  EXPECT_TRUE(VaultFrameFits(w, h));
  // The limit holds for each side by itself: a strip one pixel high is refused for its width, and
  // the next one for its height.
  EXPECT_FALSE(VaultFrameFits(kMaxToastFrameSide + 1, 1));
  EXPECT_FALSE(VaultFrameFits(1, 30000));

  // One that an index lists already (stored before the limit) is neither
  // copied nor re-encoded: both would decode the whole frame.
  CreateDirectoryW(folder.c_str(), nullptr);
  qvtest::WriteFileBytes(folder + L"\\img_9.png", png);
  WriteSection(9, 2, L"Imagen", folder + L"\\img_9.png", false);
  // The entry was written behind the vault's back, so it has to be read in explicitly. Loading
  // still lists the item; it is only using it that is refused.
  vault.Load();
  ASSERT_EQ(vault.items.size(), 1u);
  EXPECT_FALSE(vault.CopyToClipboard(9));
  EXPECT_FALSE(vault.SaveAs(9, dir + L"\\grande.jpg"));
  // A refused save leaves no empty or partial target behind either.
  EXPECT_FALSE(qvtest::FileExists(dir + L"\\grande.jpg"));
}

}  // namespace
