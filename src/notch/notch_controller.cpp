#include "notch/notch_controller.h"

#include <algorithm>

#include "gfx/surface.h"

NotchController g_notch;

std::vector<NotchMonitor> TargetMonitors() { return {}; }
std::vector<NotchMonitor> ListNotchMonitors() { return {}; }

// The card queue, the windows and the services behind them come with the
// notch's later parts; until then the controller keeps its state and shows
// nothing.
void NotchController::AddToast(Toast&& toast) { (void)toast; }
void NotchController::RemoveToast(uint64_t id) {
  cards.erase(std::remove_if(cards.begin(), cards.end(),
                             [&](const NotchCard& c) { return c.toast.id == id; }),
              cards.end());
  if (cards.empty()) current = 0;
  else current = std::clamp(current, 0, static_cast<int32_t>(cards.size()) - 1);
}
void NotchController::RemoveToasts(const std::vector<uint64_t>& ids) {
  for (uint64_t id : ids) RemoveToast(id);
}
void NotchController::SetToastImage(uint64_t id, std::shared_ptr<ToastImage> image) {
  (void)id, (void)image;
}
void NotchController::Activate(uint64_t id, int action) { (void)id, (void)action; }
void NotchController::SelectCard(int index) {
  if (cards.empty()) return;
  current = std::clamp(index, 0, static_cast<int>(cards.size()) - 1);
  RedrawAll();
}
void NotchController::ToggleFavourite(const std::wstring& appKey) { (void)appKey; }
void NotchController::ToggleBlocked(const std::wstring& appKey) { (void)appKey; }
bool NotchController::IsSpecial(const std::wstring& appKey) const {
  (void)appKey;
  return false;
}
bool NotchController::AnySpecial() const {
  return std::any_of(cards.begin(), cards.end(), [](const NotchCard& c) { return c.special; });
}
void NotchController::ShowInfo(const std::wstring& text) { (void)text; }
void NotchController::DemoToast() {}

void NotchController::InitRules() {}
void NotchController::ReloadRules() {}
void NotchController::ApplySettings() {}

void NotchController::EnsureResting() {}
void NotchController::RefreshWindows() { RedrawAll(); }
void NotchController::RaiseWindows() {}
void NotchController::RedrawAll() {
  for (SurfaceWindow* s : SurfaceWindow::All()) s->dirty = true;
}
void NotchController::OnWindowOff(NotchWindow* window) { (void)window; }
void NotchController::DestroyAll() {
  // No notch window, agent, editor, region picker or input box exists yet;
  // the cards' device bitmaps go with the cards.
  windows.clear();
  cards.clear();
  current = 0;
}
void NotchController::ReleaseGraphics() {
  for (NotchCard& c : cards) c.bitmap.Reset();
}
bool NotchController::RestingWanted() const { return false; }
bool NotchController::MediaActive() const { return false; }
void NotchController::MediaTick() {}
bool NotchController::IsIdle() const { return windows.empty() && cards.empty(); }
void NotchController::HoverOpen() {}

void NotchController::StartTimer(int seconds, int kind, bool pomodoro) {
  (void)seconds, (void)kind, (void)pomodoro;
}
void NotchController::StartPomodoro() {}
void NotchController::ClearTimer() {}
void NotchController::ToggleTimer() {}
void NotchController::OnTimerExpired() {}

void NotchController::MeetingTick() {}
void NotchController::ScheduleMeetingTimer() {}
int NotchController::NextMeeting(int& minutes) const {
  minutes = 0;
  return -1;
}
void NotchController::OnMail(const MailItem& mail) { (void)mail; }
void NotchController::OnTasks(const std::vector<TaskItem>& tasks) { (void)tasks; }
void NotchController::OnEvents(const std::vector<EventItem>& list) { (void)list; }
void NotchController::OnGitHub(const GhItem& item) { (void)item; }
void NotchController::OnMedia(const MediaState& state) { (void)state; }
void NotchController::CompleteTask(int index) { (void)index; }
void NotchController::OpenNewTask() {}
void NotchController::RefreshTasksIfStale() {}

void NotchController::StartShot() {}
void NotchController::StartScrollShot() {}
void NotchController::StartVideo() {}
void NotchController::OnScreenshot(const std::wstring& path, std::shared_ptr<ToastImage> image,
                                   bool isLong) {
  (void)path, (void)image, (void)isLong;
}
void NotchController::OpenEditor(const std::wstring& path) { (void)path; }
void NotchController::OpenVideoEditor(const std::wstring& path) { (void)path; }
bool NotchController::EndCaptures(double maxSeconds) {
  (void)maxSeconds;
  return true;  // no recorder or video save exists yet
}

void NotchController::SetPrivacy(bool microphone, bool camera) {
  if (microphone == micInUse && camera == camInUse) return;
  micInUse = microphone;
  camInUse = camera;
  RedrawAll();
}
void NotchController::CheckNotificationService(int state) { (void)state; }
void NotchController::StartNotificationService() {}
void NotchController::AnnounceUpdate(const UpdateInfo& info) { (void)info; }
void NotchController::InstallUpdate() {}
void NotchController::SampleSystem() {}
void NotchController::SensorsWanted(bool wanted) { (void)wanted; }
void NotchController::TrackPluginPages() {}

void NotchController::EnsureVault() {}
void NotchController::OpenVaultOn(const std::wstring& device) { (void)device; }
bool NotchController::AddToVault(IDataObject* data) {
  (void)data;
  return false;
}
