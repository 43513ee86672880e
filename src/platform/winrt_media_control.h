// The system media session manager (Windows.Media.Control): the manager's
// statics, the manager, the session, its playback info, timeline and media
// properties, with the parameterized interfaces they hand out (the async
// operations and typed event handlers). MinGW has no
// windows.media.control.h. Source: Microsoft Learn,
// "Windows.Media.Control Namespace" and its classes
// "GlobalSystemMediaTransportControlsSessionManager",
// "GlobalSystemMediaTransportControlsSession",
// "GlobalSystemMediaTransportControlsSessionPlaybackInfo",
// "GlobalSystemMediaTransportControlsSessionTimelineProperties",
// "GlobalSystemMediaTransportControlsSessionMediaProperties"; slot order and
// interface ids as in the namespace's Windows metadata (Windows.winmd). A
// parameterized id is the UUID v5 (namespace
// 11f47ad5-7b73-42c0-abae-878b1e16adee) of the signature quoted above it,
// as "Interface signatures and parameterized interface IDs" describes.
#pragma once
#include <windows.h>
#include <inspectable.h>
#include <hstring.h>

#include <cstddef>

#include "platform/winrt_records.h"

namespace WinRtMedia {

using WinRt::EventToken;
using WinRt::Self;

constexpr wchar_t kManagerClass[] = L"Windows.Media.Control.GlobalSystemMediaTransportControlsSessionManager";

// IGlobalSystemMediaTransportControlsSessionManagerStatics
constexpr IID kIidManagerStatics = {0x2050C4EE, 0x11A0, 0x57DE, {0xAE, 0xD7, 0xC9, 0x7C, 0x70, 0x33, 0x82, 0x45}};
// IGlobalSystemMediaTransportControlsSessionManager
constexpr IID kIidManager = {0xCACE8EAC, 0xE86E, 0x504A, {0xAB, 0x31, 0x5F, 0xF8, 0xFF, 0x1B, 0xCE, 0x49}};
// IGlobalSystemMediaTransportControlsSession
constexpr IID kIidSession = {0x7148C835, 0x9B14, 0x5AE2, {0xAB, 0x85, 0xDC, 0x9B, 0x1C, 0x14, 0xE1, 0xA8}};
// IGlobalSystemMediaTransportControlsSessionPlaybackInfo
constexpr IID kIidPlaybackInfo = {0x94B4B6CF, 0xE8BA, 0x51AD, {0x87, 0xA7, 0xC1, 0x0A, 0xDE, 0x10, 0x61, 0x27}};
// IGlobalSystemMediaTransportControlsSessionTimelineProperties
constexpr IID kIidTimelineProperties = {0xEDE34136, 0x6F25, 0x588D, {0x8E, 0xCF, 0xEA, 0x5B, 0x67, 0x35, 0xAA, 0xA5}};
// IGlobalSystemMediaTransportControlsSessionMediaProperties
constexpr IID kIidMediaProperties = {0x68856CF6, 0xADB4, 0x54B2, {0xAC, 0x16, 0x05, 0x83, 0x79, 0x07, 0xAC, 0xB6}};
// The event argument interfaces (no methods of their own).
constexpr IID kIidCurrentSessionChangedEventArgs = {0x6969CB39, 0x0BFA, 0x5FE0, {0x8D, 0x73, 0x09, 0xCC, 0x5E, 0x54, 0x08, 0xE1}};
constexpr IID kIidSessionsChangedEventArgs = {0xBBF0CD32, 0x42C4, 0x5A58, {0xB3, 0x17, 0xF3, 0x4B, 0xBF, 0xBD, 0x26, 0xE0}};
constexpr IID kIidPlaybackInfoChangedEventArgs = {0x786756C2, 0xBC0D, 0x50A5, {0x88, 0x07, 0x05, 0x42, 0x91, 0xFE, 0xF1, 0x39}};
constexpr IID kIidTimelinePropertiesChangedEventArgs = {0x29033A2F, 0xC923, 0x5A77, {0xBC, 0xAF, 0x05, 0x5F, 0xF4, 0x15, 0xAD, 0x32}};
constexpr IID kIidMediaPropertiesChangedEventArgs = {0x7D3741CB, 0xADF0, 0x5CEF, {0x91, 0xBA, 0xCF, 0xAB, 0xCD, 0xD7, 0x76, 0x78}};

// pinterface({9fc2b0bb-e446-44e2-aa61-9cab8f636af2};rc(Windows.Media.Control.GlobalSystemMediaTransportControlsSessionManager;{cace8eac-e86e-504a-ab31-5ff8ff1bce49}))
constexpr IID kIidAsyncOperationManager = {0x3EEC115E, 0x7346, 0x5C27, {0x8C, 0x5F, 0xDA, 0x78, 0x51, 0x4A, 0x27, 0x7B}};
// pinterface({9fc2b0bb-e446-44e2-aa61-9cab8f636af2};rc(Windows.Media.Control.GlobalSystemMediaTransportControlsSessionMediaProperties;{68856cf6-adb4-54b2-ac16-05837907acb6}))
constexpr IID kIidAsyncOperationMediaProperties = {0xB185E6F3, 0xE0D8, 0x51CB, {0x91, 0x3F, 0xC9, 0x8D, 0x48, 0xC9, 0x3C, 0x46}};
// pinterface({9fc2b0bb-e446-44e2-aa61-9cab8f636af2};b1): IAsyncOperation<Boolean>
constexpr IID kIidAsyncOperationBoolean = {0xCDB5EFB3, 0x5788, 0x509D, {0x9B, 0xE1, 0x71, 0xCC, 0xB8, 0xA3, 0x36, 0x2A}};

// TypedEventHandler`2 is pinterface {9de1c534-6ae1-11e0-84e1-18a905bcc53f}.
// pinterface({9de1c534-…};rc(…SessionManager;{cace8eac-…});rc(Windows.Media.Control.CurrentSessionChangedEventArgs;{6969cb39-0bfa-5fe0-8d73-09cc5e5408e1}))
constexpr IID kIidCurrentSessionChangedHandler = {0x228BD0ED, 0x1FA2, 0x5E9B, {0xA6, 0xEC, 0x42, 0x56, 0x61, 0x73, 0x10, 0x3B}};
// pinterface({9de1c534-…};rc(…SessionManager;{cace8eac-…});rc(Windows.Media.Control.SessionsChangedEventArgs;{bbf0cd32-42c4-5a58-b317-f34bbfbd26e0}))
constexpr IID kIidSessionsChangedHandler = {0x2E2A8630, 0xDC8C, 0x530A, {0x97, 0x46, 0xBC, 0x98, 0x4D, 0x4B, 0x02, 0x9E}};
// pinterface({9de1c534-…};rc(…Session;{7148c835-…});rc(Windows.Media.Control.PlaybackInfoChangedEventArgs;{786756c2-bc0d-50a5-8807-054291fef139}))
constexpr IID kIidPlaybackInfoChangedHandler = {0x2BDF1426, 0xD41F, 0x5896, {0x89, 0x7F, 0xEF, 0xC0, 0xB0, 0xFA, 0x73, 0x92}};
// pinterface({9de1c534-…};rc(…Session;{7148c835-…});rc(Windows.Media.Control.TimelinePropertiesChangedEventArgs;{29033a2f-c923-5a77-bcaf-055ff415ad32}))
constexpr IID kIidTimelinePropertiesChangedHandler = {0xE8BF62AF, 0xFAC1, 0x5FFF, {0x90, 0x53, 0x0B, 0xF1, 0x91, 0xAE, 0x77, 0x7E}};
// pinterface({9de1c534-…};rc(…Session;{7148c835-…});rc(Windows.Media.Control.MediaPropertiesChangedEventArgs;{7d3741cb-adf0-5cef-91ba-cfabcdd77678}))
constexpr IID kIidMediaPropertiesChangedHandler = {0x0F2CE2B7, 0xAFA7, 0x5ED0, {0x8C, 0xB6, 0x8C, 0x40, 0xCF, 0x9B, 0x3A, 0x5F}};

// GlobalSystemMediaTransportControlsSessionPlaybackStatus
enum : int {
  kStatusClosed = 0,
  kStatusOpened = 1,
  kStatusChanging = 2,
  kStatusStopped = 3,
  kStatusPlaying = 4,
  kStatusPaused = 5,
};

// IGlobalSystemMediaTransportControlsSessionManagerStatics
struct ManagerStaticsVtbl {
  QV_WINRT_INSPECTABLE_SLOTS
  // RequestAsync() -> IAsyncOperation<GlobalSystemMediaTransportControlsSessionManager>
  HRESULT(STDMETHODCALLTYPE* RequestAsync)(Self, void** operation);
};
static_assert(offsetof(ManagerStaticsVtbl, RequestAsync) == 6 * sizeof(void*));

// IGlobalSystemMediaTransportControlsSessionManager
struct ManagerVtbl {
  QV_WINRT_INSPECTABLE_SLOTS
  // GetCurrentSession() -> GlobalSystemMediaTransportControlsSession (may be null)
  HRESULT(STDMETHODCALLTYPE* GetCurrentSession)(Self, void** session);
  // GetSessions() -> IVectorView<GlobalSystemMediaTransportControlsSession>
  HRESULT(STDMETHODCALLTYPE* GetSessions)(Self, void** sessions);
  // CurrentSessionChanged: TypedEventHandler<Manager, CurrentSessionChangedEventArgs>
  HRESULT(STDMETHODCALLTYPE* add_CurrentSessionChanged)(Self, void* handler, EventToken* token);
  HRESULT(STDMETHODCALLTYPE* remove_CurrentSessionChanged)(Self, EventToken token);
  // SessionsChanged: TypedEventHandler<Manager, SessionsChangedEventArgs>
  HRESULT(STDMETHODCALLTYPE* add_SessionsChanged)(Self, void* handler, EventToken* token);
  HRESULT(STDMETHODCALLTYPE* remove_SessionsChanged)(Self, EventToken token);
};
static_assert(offsetof(ManagerVtbl, GetCurrentSession) == 6 * sizeof(void*));
static_assert(offsetof(ManagerVtbl, add_CurrentSessionChanged) == 8 * sizeof(void*));
static_assert(offsetof(ManagerVtbl, remove_SessionsChanged) == 11 * sizeof(void*));

// IGlobalSystemMediaTransportControlsSession. Every Try…Async returns
// IAsyncOperation<Boolean>.
struct SessionVtbl {
  QV_WINRT_INSPECTABLE_SLOTS
  HRESULT(STDMETHODCALLTYPE* get_SourceAppUserModelId)(Self, HSTRING* value);
  // TryGetMediaPropertiesAsync() -> IAsyncOperation<…SessionMediaProperties>
  HRESULT(STDMETHODCALLTYPE* TryGetMediaPropertiesAsync)(Self, void** operation);
  HRESULT(STDMETHODCALLTYPE* GetTimelineProperties)(Self, void** timeline);
  HRESULT(STDMETHODCALLTYPE* GetPlaybackInfo)(Self, void** info);
  HRESULT(STDMETHODCALLTYPE* TryPlayAsync)(Self, void** operation);
  HRESULT(STDMETHODCALLTYPE* TryPauseAsync)(Self, void** operation);
  HRESULT(STDMETHODCALLTYPE* TryStopAsync)(Self, void** operation);
  HRESULT(STDMETHODCALLTYPE* TryRecordAsync)(Self, void** operation);
  HRESULT(STDMETHODCALLTYPE* TryFastForwardAsync)(Self, void** operation);
  HRESULT(STDMETHODCALLTYPE* TryRewindAsync)(Self, void** operation);
  HRESULT(STDMETHODCALLTYPE* TrySkipNextAsync)(Self, void** operation);
  HRESULT(STDMETHODCALLTYPE* TrySkipPreviousAsync)(Self, void** operation);
  HRESULT(STDMETHODCALLTYPE* TryChangeChannelUpAsync)(Self, void** operation);
  HRESULT(STDMETHODCALLTYPE* TryChangeChannelDownAsync)(Self, void** operation);
  HRESULT(STDMETHODCALLTYPE* TryTogglePlayPauseAsync)(Self, void** operation);
  // TryChangeAutoRepeatModeAsync(MediaPlaybackAutoRepeatMode)
  HRESULT(STDMETHODCALLTYPE* TryChangeAutoRepeatModeAsync)(Self, int mode, void** operation);
  HRESULT(STDMETHODCALLTYPE* TryChangePlaybackRateAsync)(Self, double rate, void** operation);
  HRESULT(STDMETHODCALLTYPE* TryChangeShuffleActiveAsync)(Self, BOOLEAN active, void** operation);
  // TryChangePlaybackPositionAsync(Int64 position in 100-ns units)
  HRESULT(STDMETHODCALLTYPE* TryChangePlaybackPositionAsync)(Self, INT64 position, void** operation);
  // TimelinePropertiesChanged: TypedEventHandler<Session, TimelinePropertiesChangedEventArgs>
  HRESULT(STDMETHODCALLTYPE* add_TimelinePropertiesChanged)(Self, void* handler, EventToken* token);
  HRESULT(STDMETHODCALLTYPE* remove_TimelinePropertiesChanged)(Self, EventToken token);
  // PlaybackInfoChanged: TypedEventHandler<Session, PlaybackInfoChangedEventArgs>
  HRESULT(STDMETHODCALLTYPE* add_PlaybackInfoChanged)(Self, void* handler, EventToken* token);
  HRESULT(STDMETHODCALLTYPE* remove_PlaybackInfoChanged)(Self, EventToken token);
  // MediaPropertiesChanged: TypedEventHandler<Session, MediaPropertiesChangedEventArgs>
  HRESULT(STDMETHODCALLTYPE* add_MediaPropertiesChanged)(Self, void* handler, EventToken* token);
  HRESULT(STDMETHODCALLTYPE* remove_MediaPropertiesChanged)(Self, EventToken token);
};
static_assert(offsetof(SessionVtbl, get_SourceAppUserModelId) == 6 * sizeof(void*));
static_assert(offsetof(SessionVtbl, GetPlaybackInfo) == 9 * sizeof(void*));
static_assert(offsetof(SessionVtbl, TrySkipNextAsync) == 16 * sizeof(void*));
static_assert(offsetof(SessionVtbl, TrySkipPreviousAsync) == 17 * sizeof(void*));
static_assert(offsetof(SessionVtbl, TryTogglePlayPauseAsync) == 20 * sizeof(void*));
static_assert(offsetof(SessionVtbl, TryChangePlaybackPositionAsync) == 24 * sizeof(void*));
static_assert(offsetof(SessionVtbl, add_TimelinePropertiesChanged) == 25 * sizeof(void*));
static_assert(offsetof(SessionVtbl, add_PlaybackInfoChanged) == 27 * sizeof(void*));
static_assert(offsetof(SessionVtbl, add_MediaPropertiesChanged) == 29 * sizeof(void*));
static_assert(offsetof(SessionVtbl, remove_MediaPropertiesChanged) == 30 * sizeof(void*));

// IGlobalSystemMediaTransportControlsSessionPlaybackInfo
struct PlaybackInfoVtbl {
  QV_WINRT_INSPECTABLE_SLOTS
  // get_Controls -> GlobalSystemMediaTransportControlsSessionPlaybackControls
  HRESULT(STDMETHODCALLTYPE* get_Controls)(Self, void** controls);
  // get_PlaybackStatus -> GlobalSystemMediaTransportControlsSessionPlaybackStatus
  HRESULT(STDMETHODCALLTYPE* get_PlaybackStatus)(Self, int* status);
  // get_PlaybackType -> IReference<MediaPlaybackType>
  HRESULT(STDMETHODCALLTYPE* get_PlaybackType)(Self, void** type);
  // get_AutoRepeatMode -> IReference<MediaPlaybackAutoRepeatMode>
  HRESULT(STDMETHODCALLTYPE* get_AutoRepeatMode)(Self, void** mode);
  // get_PlaybackRate -> IReference<Double>
  HRESULT(STDMETHODCALLTYPE* get_PlaybackRate)(Self, void** rate);
  // get_IsShuffleActive -> IReference<Boolean>
  HRESULT(STDMETHODCALLTYPE* get_IsShuffleActive)(Self, void** active);
};
static_assert(offsetof(PlaybackInfoVtbl, get_PlaybackStatus) == 7 * sizeof(void*));
static_assert(offsetof(PlaybackInfoVtbl, get_IsShuffleActive) == 11 * sizeof(void*));

// IGlobalSystemMediaTransportControlsSessionTimelineProperties. TimeSpan
// values are 100-ns units; LastUpdatedTime is a DateTime (100-ns units since
// 1601, as FILETIME).
struct TimelinePropertiesVtbl {
  QV_WINRT_INSPECTABLE_SLOTS
  HRESULT(STDMETHODCALLTYPE* get_StartTime)(Self, INT64* value);
  HRESULT(STDMETHODCALLTYPE* get_EndTime)(Self, INT64* value);
  HRESULT(STDMETHODCALLTYPE* get_MinSeekTime)(Self, INT64* value);
  HRESULT(STDMETHODCALLTYPE* get_MaxSeekTime)(Self, INT64* value);
  HRESULT(STDMETHODCALLTYPE* get_Position)(Self, INT64* value);
  HRESULT(STDMETHODCALLTYPE* get_LastUpdatedTime)(Self, INT64* value);
};
static_assert(offsetof(TimelinePropertiesVtbl, get_StartTime) == 6 * sizeof(void*));
static_assert(offsetof(TimelinePropertiesVtbl, get_EndTime) == 7 * sizeof(void*));
static_assert(offsetof(TimelinePropertiesVtbl, get_Position) == 10 * sizeof(void*));
static_assert(offsetof(TimelinePropertiesVtbl, get_LastUpdatedTime) == 11 * sizeof(void*));

// IGlobalSystemMediaTransportControlsSessionMediaProperties
struct MediaPropertiesVtbl {
  QV_WINRT_INSPECTABLE_SLOTS
  HRESULT(STDMETHODCALLTYPE* get_Title)(Self, HSTRING* value);
  HRESULT(STDMETHODCALLTYPE* get_Subtitle)(Self, HSTRING* value);
  HRESULT(STDMETHODCALLTYPE* get_AlbumArtist)(Self, HSTRING* value);
  HRESULT(STDMETHODCALLTYPE* get_Artist)(Self, HSTRING* value);
  HRESULT(STDMETHODCALLTYPE* get_AlbumTitle)(Self, HSTRING* value);
  HRESULT(STDMETHODCALLTYPE* get_TrackNumber)(Self, INT32* value);
  // get_Genres -> IVectorView<String>
  HRESULT(STDMETHODCALLTYPE* get_Genres)(Self, void** genres);
  HRESULT(STDMETHODCALLTYPE* get_AlbumTrackCount)(Self, INT32* value);
  // get_PlaybackType -> IReference<MediaPlaybackType>
  HRESULT(STDMETHODCALLTYPE* get_PlaybackType)(Self, void** type);
  // get_Thumbnail -> Windows.Storage.Streams.IRandomAccessStreamReference (may be null)
  HRESULT(STDMETHODCALLTYPE* get_Thumbnail)(Self, void** thumbnail);
};
static_assert(offsetof(MediaPropertiesVtbl, get_Title) == 6 * sizeof(void*));
static_assert(offsetof(MediaPropertiesVtbl, get_Artist) == 9 * sizeof(void*));
static_assert(offsetof(MediaPropertiesVtbl, get_AlbumTitle) == 10 * sizeof(void*));
static_assert(offsetof(MediaPropertiesVtbl, get_Thumbnail) == 15 * sizeof(void*));

// TypedEventHandler<TSender, TResult>: a delegate, so IUnknown's three slots
// and Invoke (no IInspectable slots).
struct TypedEventHandlerVtbl {
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(Self, REFIID, void**);
  ULONG(STDMETHODCALLTYPE* AddRef)(Self);
  ULONG(STDMETHODCALLTYPE* Release)(Self);
  HRESULT(STDMETHODCALLTYPE* Invoke)(Self, void* sender, void* args);
};
static_assert(offsetof(TypedEventHandlerVtbl, Invoke) == 3 * sizeof(void*));

}  // namespace WinRtMedia
