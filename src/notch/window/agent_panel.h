// The assistant panel a plugin drives with "notch.agent" messages: a dark
// rounded panel at the top centre of the display under the pointer, with a
// glowing orb, the assistant's text, what it heard, up to six answers and
// buttons to type or speak one. One panel per notch process, owned by one
// plugin at a time; clicks go back to that plugin. UI thread only.
#pragma once
#include <windows.h>
#include <d2d1_1.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/json.h"
#include "gfx/surface.h"

enum AgentState : int32_t {
  kAgentHidden = 0,
  kAgentListening = 1,
  kAgentThinking = 2,
  kAgentAsk = 3,
  kAgentSay = 4,
};

namespace NotchAgent {

struct AgentOption {
  std::string id;      // UTF-8, never empty
  std::wstring label;  // at most 40 units, never empty
};

// One "notch.agent" message as the panel keeps it.
struct AgentMessage {
  AgentState state = kAgentHidden;  // hidden for any word but the four
  std::wstring text;                // at most 600 units
  std::wstring heard;               // at most 300 units
  bool input = false;
  bool mic = false;
  float level = 0;                  // 0..1
  std::vector<AgentOption> options;  // at most 6
};

// The state word's value; hidden for anything else.
AgentState StateFromWord(const std::string& word);
// Reads the message's members with their limits.
AgentMessage ParseMessage(const JsonValue& msg);

// What a message does to the panel, by who owns it now.
enum class AgentVerdict { kShow, kHide, kDrop };
AgentVerdict Decide(bool panelExists, const std::string& owner, AgentState ownerState,
                    const std::string& sender, AgentState requested);

// The layout's plain figures (physical pixels; s = DPI / 96).
bool IsCompact(AgentState state, size_t optionCount);
float PanelWidth(bool compact, float s);
float TextColumnWidth(bool compact, float s);
int OptionRows(size_t optionCount);
// The panel's height for the measured text and heard heights (heard already
// limited to 48s; 0 when there is none).
float PanelHeight(bool compact, float s, float textHeight, float heardHeight, size_t optionCount,
                  bool inputOrMic);
// The panel's top edge below the window's: -26s with the always-on notch
// (its upper part stays behind the screen edge), else the drop's top margin.
float TopOffsetFor(float s, int notchIdle, int dropTop);
// The height to reach: the panel, plus what a negative inset hides.
float TargetHeight(float panelHeight, float inset);
// The window's height: 380s, or more when the panel needs it.
int WindowHeightFor(float s, float inset, float targetHeight);

// The window region for the animated panel in a window w wide.
RECT PanelRegion(int windowWidth, float curWidth, float inset, float curHeight);

// Option buttons: each label's width + 28s, clamped to 70s..160s, 32s high,
// 8s apart, rows of three centred on centreX, rows 40s apart from top.
std::vector<D2D1_RECT_F> LayoutOptions(const std::vector<float>& labelWidths, float s, float centreX,
                                       float top);
// The type and speak buttons (either may be absent): 40s x 32s, 8s apart, centred.
std::vector<D2D1_RECT_F> LayoutButtons(bool input, bool mic, float s, float centreX, float top);

class AgentWindow : public SurfaceWindow {
 public:
  struct Hit {
    D2D1_RECT_F rect{};
    int kind = 0;  // 0 option, 1 type, 2 speak, 3 close
    std::string id;
    std::wstring label;
  };

  ~AgentWindow() override;
  bool Animate(double now, float dt) override;
  void Paint(ID2D1DeviceContext* dc) override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void ReleaseDeviceResources() override;

  // The first hit containing the point, edges included; -1 for none.
  int HitButton(float x, float y) const;
  // The panel's offset below the window's top for the display it is on.
  float TopOffset() const;
  // Lays the panel out for the current message and sets the targets.
  void Relayout();
  void Activate(const Hit& hit);

  std::string plugin;
  AgentState state = kAgentHidden;
  std::wstring text;
  std::wstring heard;
  std::vector<AgentOption> options;
  bool input = false;
  bool mic = false;
  float level = 0;
  RECT monitorRect{};
  std::wstring monitorDevice;
  AgentState shownState = kAgentHidden;
  float targetWidth = 0, targetHeight = 0;
  float curWidth = 0, curHeight = 0;
  float contentAlpha = 0;
  float glow = 0;
  float levelShown = 0;
  float time = 0;
  bool leaveTracked = false;
  int hoverHit = -1;
  std::vector<Hit> hits;
  float panelWidth = 0;
  Microsoft::WRL::ComPtr<IDWriteTextLayout> textLayout;
  Microsoft::WRL::ComPtr<IDWriteTextLayout> heardLayout;
  float textHeight = 0, heardHeight = 0;
  int optionRows = 0;
  RECT region{};
  // The answers' label widths and layouts, made with the layout.
  std::vector<float> optionWidths;
  std::vector<Microsoft::WRL::ComPtr<IDWriteTextLayout>> optionLayouts;

 private:
  void DropLayouts();
};

// Drives the panel with one message (the sender's plugin id and name, and the
// message object). Dropped when graphics cannot be made ready.
void Handle(const std::string& plugin, const std::string& name, const JsonValue& msg);
// The panel's window is visible, or its state is not hidden.
bool IsShown();
// The process's panel, or null before the first message showed it.
AgentWindow* Window();
// Destroys the panel's window and object (the notch's graphics teardown).
void Destroy();
// Lets go of every device object the panel holds (its surface and the
// shared gradient brushes) while keeping the panel; its next frame makes
// them again. The notch's idle release.
void ReleaseDeviceObjects();

// Where the panel asks for a typed answer: (title, prompt, button label,
// on-submit). Empty (the default): the input box.
using AskText = std::function<void(const std::wstring& title, const std::wstring& prompt,
                                   const std::wstring& button,
                                   std::function<void(const std::wstring&)> onSubmit)>;
void SetAskText(AskText ask);

}  // namespace NotchAgent
