// The notch as the plugins' messages reach it: cards into the controller's
// queue, repaints, the vault, the graphics context and card pictures.
#pragma once
#include <memory>

#include "plugins/notch_host.h"

class NotchController;

namespace notch {

// A host acting on the controller c; it must outlive the host.
std::unique_ptr<NotchPlugins::Host> MakePluginHost(NotchController& c);

}  // namespace notch
