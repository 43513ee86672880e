#include "notch/app/plugin_host.h"

#include <vector>

#include "notch/notifications/toast_pictures.h"
#include "notch/queue/controller.h"
#include "notch/shelf/vault.h"

static_assert(NotchPlugins::kVaultFullAt == kVaultMaxItems, "plugins stop adding where the vault starts evicting");

namespace notch {

namespace {

class ControllerPluginHost : public NotchPlugins::Host {
 public:
  explicit ControllerPluginHost(NotchController& controller) : c(controller) {}

  void AddCard(Toast&& toast) override { c.AddToast(std::move(toast)); }
  void RemoveCards(const std::wstring& appId, const std::wstring& tag) override {
    std::vector<uint64_t> ids;
    for (const NotchCard& card : c.cards)
      if (card.toast.appId == appId && card.toast.tag == tag) ids.push_back(card.toast.id);
    c.RemoveToasts(ids);
  }
  void RedrawAll() override { c.RedrawAll(); }
  void EnsureVault() override { c.EnsureVault(); }
  size_t VaultCount() override { return c.vault.items.size(); }
  bool VaultAddFile(const std::wstring& path) override { return c.vault.AddFile(path); }
  bool GraphicsReady() override { return !c.graphicsHook || c.graphicsHook(); }
  std::shared_ptr<ToastImage> LoadCardImage(const std::wstring& path, int size) override {
    return LoadToastImage(path, size);
  }

 private:
  NotchController& c;
};

}  // namespace

std::unique_ptr<NotchPlugins::Host> MakePluginHost(NotchController& c) {
  return std::make_unique<ControllerPluginHost>(c);
}

}  // namespace notch
