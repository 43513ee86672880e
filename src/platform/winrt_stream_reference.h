// Windows.Storage.Streams.IRandomAccessStreamReference, the handle a media
// session gives for its thumbnail, and the async operation it opens. MinGW
// has no windows.storage.streams.h. Source: Microsoft Learn,
// "IRandomAccessStreamReference Interface (Windows.Storage.Streams)",
// "IRandomAccessStreamWithContentType Interface"; slot order and ids as in
// the Windows metadata. The parameterized id is the UUID v5 of the
// signature quoted above it (see winrt_media_control.h).
#pragma once
#include <windows.h>
#include <inspectable.h>

#include <cstddef>

#include "platform/winrt_records.h"

namespace WinRtStreams {

using WinRt::Self;

// IRandomAccessStreamReference
constexpr IID kIidRandomAccessStreamReference = {0x33EE3134, 0x1DD6, 0x4E3A, {0x80, 0x67, 0xD1, 0xC1, 0x62, 0xE8, 0x64, 0x2B}};
// IRandomAccessStreamWithContentType
constexpr IID kIidRandomAccessStreamWithContentType = {0xCC254827, 0x4B3D, 0x438F, {0x92, 0x32, 0x10, 0xC7, 0x6B, 0xC7, 0xE0, 0x38}};
// pinterface({9fc2b0bb-e446-44e2-aa61-9cab8f636af2};{cc254827-4b3d-438f-9232-10c76bc7e038})
constexpr IID kIidAsyncOperationStreamWithContentType = {0xC4A57C5E, 0x32B0, 0x55B3, {0xAD, 0x13, 0xCE, 0x1C, 0x23, 0x04, 0x1E, 0xD6}};

struct RandomAccessStreamReferenceVtbl {
  QV_WINRT_INSPECTABLE_SLOTS
  // OpenReadAsync() -> IAsyncOperation<IRandomAccessStreamWithContentType>
  HRESULT(STDMETHODCALLTYPE* OpenReadAsync)(Self, void** operation);
};
static_assert(offsetof(RandomAccessStreamReferenceVtbl, OpenReadAsync) == 6 * sizeof(void*));

}  // namespace WinRtStreams
