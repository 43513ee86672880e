// The vault's drop target and its format test, with a data object that
// offers a chosen list of formats.
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

#include <string>
#include <utility>
#include <vector>

#include "notch/shelf/vault.h"
#include "notch/shelf/vault_drop_target.h"
#include "support/offering_data.h"

namespace {

// Checks which offers the vault takes and how its drop target turns a drag into callbacks and an
// effect. MakeOfferingData supplies objects that list formats, and TargetFor builds a target whose
// callbacks count into a Calls struct. DragEnter makes the decision that DragOver and DragLeave
// then follow, since those two calls get no data object; Drop reports through its effect whether
// the callback added something. The callbacks hold Calls by reference, so it must outlive the
// target.
CLIPFORMAT Named(const wchar_t* name) { return static_cast<CLIPFORMAT>(RegisterClipboardFormatW(name)); }

TEST(VaultDrop, CanAcceptTheSixFormats) {
  // FileGroupDescriptorW appears twice because it may come as a global block or as a stream, and
  // each medium is enough on its own.
  struct Case { std::vector<std::pair<CLIPFORMAT, DWORD>> offers; bool want; } cases[] = {
      {{{CF_HDROP, TYMED_HGLOBAL}}, true},
      {{{Named(L"FileGroupDescriptorW"), TYMED_HGLOBAL}}, true},
      {{{Named(L"FileGroupDescriptorW"), TYMED_ISTREAM}}, true},
      {{{Named(L"PNG"), TYMED_HGLOBAL}}, true},
      {{{CF_DIB, TYMED_HGLOBAL}}, true},
      {{{CF_UNICODETEXT, TYMED_HGLOBAL}}, true},
      {{{CF_TEXT, TYMED_HGLOBAL}}, true},
      {{}, false},
      {{{Named(L"UniformResourceLocatorW"), TYMED_HGLOBAL}}, false},
      // Offered only through a medium the vault does not read.
      {{{CF_HDROP, TYMED_ISTREAM}}, false},
      {{{CF_UNICODETEXT, TYMED_FILE}}, false},
  };
  for (const Case& c : cases) {
    auto data = qvtest::MakeOfferingData(c.offers);
    EXPECT_EQ(Vault::CanAccept(data.Get()), c.want) << (c.offers.empty() ? 0 : c.offers[0].first);
  }
  EXPECT_FALSE(Vault::CanAccept(nullptr));
}

struct Calls {
  int hover = 0, leave = 0, drop = 0;
  bool dropAdds = true;
};

// Without withAccept the accept callback stays empty and the target falls back on its format test;
// the accept argument matters only with it. The caller owns one reference and has to Release it.
VaultDropTarget* TargetFor(Calls& calls, bool withAccept = false, bool accept = true) {
  VaultDropTarget::Callbacks cb;
  if (withAccept) cb.accept = [accept](IDataObject*) { return accept; };
  cb.hover = [&calls] { ++calls.hover; };
  cb.leave = [&calls] { ++calls.leave; };
  cb.drop = [&calls](IDataObject*) {
    ++calls.drop;
    return calls.dropAdds;
  };
  return VaultDropTarget::Make(std::move(cb));
}

TEST(VaultDrop, AcceptedDragRunsTheCallbacksAndCopies) {
  Calls calls;
  VaultDropTarget* t = TargetFor(calls);
  auto files = qvtest::MakeOfferingData({{CF_HDROP, TYMED_HGLOBAL}});
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  EXPECT_EQ(t->DragEnter(files.Get(), 0, {0, 0}, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  // The move-only mask is overwritten as well: the answer to an accepted drag is copy, whatever
  // the effect held before.
  effect = DROPEFFECT_MOVE;
  EXPECT_EQ(t->DragOver(0, {1, 1}, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(t->Drop(files.Get(), 0, {1, 1}, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  // One hover for the whole drag: DragEnter and DragOver together run the callback once.
  EXPECT_EQ(calls.hover, 1);
  EXPECT_EQ(calls.drop, 1);
  EXPECT_FALSE(t->Accepted());
  // A drop that added nothing tells the source so: it must not delete.
  calls.dropAdds = false;
  t->DragEnter(files.Get(), 0, {0, 0}, &effect);
  EXPECT_EQ(t->Drop(files.Get(), 0, {1, 1}, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  t->Release();
}

TEST(VaultDrop, UnsupportedDataGivesNoEffectAndNoCallbacks) {
  Calls calls;
  VaultDropTarget* t = TargetFor(calls);
  auto url = qvtest::MakeOfferingData({{Named(L"UniformResourceLocatorW"), TYMED_HGLOBAL}});
  // Preset to copy before each call, so a none afterwards can only come from the target.
  DWORD effect = DROPEFFECT_COPY;
  t->DragEnter(url.Get(), 0, {0, 0}, &effect);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  effect = DROPEFFECT_COPY;
  t->DragOver(0, {0, 0}, &effect);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  t->DragLeave();
  effect = DROPEFFECT_COPY;
  t->Drop(url.Get(), 0, {0, 0}, &effect);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(calls.hover + calls.leave + calls.drop, 0);
  t->Release();
}

TEST(VaultDrop, OwnDragOutIsRefusedAndTheAcceptCallbackDecides) {
  Calls calls;
  VaultDropTarget* t = TargetFor(calls);
  auto files = qvtest::MakeOfferingData({{CF_HDROP, TYMED_HGLOBAL}});
  DWORD effect = DROPEFFECT_COPY;
  SetVaultDragOutRunning(true);
  t->DragEnter(files.Get(), 0, {0, 0}, &effect);
  // Cleared right after DragEnter, so the refusal seen below was fixed on entry. The flag does not
  // belong to this target and would otherwise carry over to the drags further down.
  SetVaultDragOutRunning(false);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_FALSE(t->Accepted());
  t->DragLeave();
  EXPECT_EQ(calls.leave, 0);
  t->Release();

  // The owner's accept callback replaces the format test.
  Calls other;
  VaultDropTarget* refusing = TargetFor(other, true, false);
  refusing->DragEnter(files.Get(), 0, {0, 0}, &effect);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  refusing->Release();
  VaultDropTarget* taking = TargetFor(other, true, true);
  // This format fails the format test, so a copy effect shows that the callback alone decided.
  auto url = qvtest::MakeOfferingData({{Named(L"UniformResourceLocatorW"), TYMED_HGLOBAL}});
  taking->DragEnter(url.Get(), 0, {0, 0}, &effect);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  taking->DragLeave();
  EXPECT_EQ(other.leave, 1);
  taking->Release();
}

TEST(VaultDrop, ReferenceCountingAndInterfaces) {
  Calls calls;
  VaultDropTarget* t = TargetFor(calls);
  IDropTarget* asTarget = nullptr;
  ASSERT_EQ(t->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&asTarget)), S_OK);
  EXPECT_EQ(asTarget, static_cast<IDropTarget*>(t));
  IUnknown* unknown = nullptr;
  ASSERT_EQ(t->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  // A non-null junk value, so the check below proves that a failed query clears the pointer.
  IDataObject* data = reinterpret_cast<IDataObject*>(1);
  EXPECT_EQ(t->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data)), E_NOINTERFACE);
  EXPECT_EQ(data, nullptr);
  // Make gave one reference and the two queries one each, so the releases count down 2, 1, 0.
  EXPECT_EQ(unknown->Release(), 2u);
  EXPECT_EQ(asTarget->Release(), 1u);
  EXPECT_EQ(t->Release(), 0u);
}

}  // namespace
