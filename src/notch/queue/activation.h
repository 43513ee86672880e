// What a click on a card does, and what of the desktop and the other parts it
// reaches through narrow seams: the real call when a seam is empty, a
// recording fake in tests.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "update/update.h"

// The Google source's actions, as the controller's Google hook takes them.
enum GoogleActionKind : int {
  kGoogleMarkRead = 0,
  kGoogleArchive = 1,
  kGoogleTrash = 2,
  kGoogleCompleteTask = 3,
  kGoogleReply = 4,
  kGoogleNewTask = 5,
  kGoogleAnswerInvitation = 6,
};

// Whether outside text may be handed to the shell as an address: at most
// 2048 units, no control characters, a scheme of two or more characters
// ([A-Za-z][A-Za-z0-9+.-]*) before the first ':', and not "file" or "shell"
// (either would start programs). Drive and device paths never qualify.
bool IsOpenableUri(const std::wstring& text);
// Opens an address that qualifies (LaunchAsync, verb "open"); logs
// "notch: not opening %ls" for anything else.
void OpenUri(const std::wstring& text);

// The application's toast activator through COM: the activator class named by
// its Applications-folder item, created as a local server and asked to
// activate with the arguments. The result of the activation, or the failure
// that kept it from happening.
HRESULT ToastActivate(const std::wstring& appId, const std::wstring& arguments);


using InputBoxFn = std::function<void(const std::wstring& title, const std::wstring& prompt, bool multiLine,
                                      const std::wstring& button,
                                      std::function<void(const std::wstring& text)> onSubmit)>;

struct NotchActionSeams {
  // InputBox::Show.
  InputBoxFn inputBox;
  // NotchPlugins::SendClick (plugin id, surface, item, action).
  std::function<void(const std::string&, const std::string&, const std::string&, const std::string&)> sendClick;
  // OpenMail (account, address).
  std::function<void(const std::wstring&, const std::wstring&)> openMail;
  // ToastActivate; runs on the activator's own thread.
  std::function<HRESULT(const std::wstring& appId, const std::wstring& arguments)> toastActivator;
  // The controller's editors.
  std::function<void(const std::wstring&)> openEditor;
  std::function<void(const std::wstring&)> openVideoEditor;
  // Opens a capture's file with its program (LaunchAsync, verb "open").
  std::function<void(const std::wstring& path)> openFile;
  // The application's visible, unowned top-level window (lower-cased id).
  std::function<HWND(const std::wstring& aumid)> findAppWindow;
  // AppLaunchTarget.
  std::function<std::wstring(const std::wstring& appId)> launchTarget;
  // NotificationServiceState; runs on a worker thread.
  std::function<int(bool start)> serviceState;
  // InstallUpdateFrom; runs on a worker thread.
  std::function<bool(const UpdateInfo&, std::wstring& error)> installFrom;
  // PostToUi, for the workers' results.
  std::function<void(std::function<void()>)> post;
};
