// What the card queue needs of a notch window and of the desktop, behind two
// narrow seams: the real NotchWindow and the real pointer, button and
// foreground window in the notch process, recording fakes in tests.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

class NotchController;

// The phases a notch window goes through.
enum NotchPhase : int {
  kPhaseHidden = 0,
  kPhaseOpening = 1,
  kPhaseShown = 2,
  kPhaseArriving = 3,
  kPhaseHolding = 4,
  kPhaseLeaving = 5,
  kPhaseClosing = 6,
};

// One notch window, made for one display (its device name and rectangle).
class INotchWindow {
 public:
  virtual ~INotchWindow() = default;
  virtual bool Create() = 0;
  // Starts showing: the cards, or (false) the resting drop.
  virtual void Present(bool withCards) = 0;
  virtual void Close() = 0;
  // The arrival feedback; stronger for a new card.
  virtual void Bump(bool arrival) = 0;
  virtual void Expand() = 0;
  virtual void Relayout() = 0;
  virtual bool OpenVaultForDrag(bool on) = 0;
  virtual void Raise() = 0;
  virtual int Phase() const = 0;
  virtual std::wstring Device() const = 0;
  virtual RECT Rect() const = 0;
  // The plugin page on screen now (panel open), -1 none.
  virtual int32_t ShownPluginPage() const { return -1; }
  // A status line for the user (what came of a drop on a vault zone).
  virtual void ShowStatus(const std::wstring& text) { (void)text; }
  // Destroys the system window; the controller deletes the object after.
  virtual void Destroy() = 0;
};

using NotchWindowFactory = std::function<std::unique_ptr<INotchWindow>(
    NotchController& controller, const std::wstring& device, const RECT& rect)>;

// What HoverOpen reads of the foreground window.
struct ForegroundFacts {
  bool exists = false;
  bool shellWindow = false;  // GetShellWindow's window
  std::wstring className;
  RECT rect{};
};

// The desktop as the queue sees it. An empty member means the real call.
struct NotchEnv {
  std::function<bool(POINT*)> cursor;              // false: the position cannot be read
  std::function<bool()> leftButtonDown;
  std::function<HMONITOR(POINT)> monitorAt;        // the display under a point, else the primary
  std::function<ForegroundFacts()> foreground;
  std::function<double()> now;                     // NowSeconds

  bool Cursor(POINT* pt) const;
  bool LeftButtonDown() const;
  HMONITOR MonitorAt(POINT pt) const;
  ForegroundFacts Foreground() const;
  double Now() const;
};
