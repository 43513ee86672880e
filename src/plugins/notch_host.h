// What the notch's side of plugins reaches of the rest of the notch: the card
// queue, the repaint of its surfaces, the vault, the graphics context and the
// card pictures. The notch sets its own at start-up and clears it at
// shutdown; tests put a fake in its place.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "notch/queue/toast.h"

namespace NotchPlugins {

// A plugin may add to the vault only below this many items: an add beyond it
// would evict the oldest items and delete the files the vault owns.
constexpr size_t kVaultFullAt = 60;

class Host {
 public:
  virtual ~Host() = default;
  // The card queue's own entry: its rules, then a new card or the one with
  // the same app id, tag and group replaced.
  virtual void AddCard(Toast&& toast) = 0;
  // Removes every card whose app id and tag are these.
  virtual void RemoveCards(const std::wstring& appId, const std::wstring& tag) = 0;
  // Marks every notch surface for repainting.
  virtual void RedrawAll() = 0;
  // Loads the vault when it is not loaded yet.
  virtual void EnsureVault() = 0;
  virtual size_t VaultCount() = 0;
  // Adds the file to the vault as a reference; false when it was not taken.
  virtual bool VaultAddFile(const std::wstring& path) = 0;
  // Whether the graphics context is ready (it is made on first use).
  virtual bool GraphicsReady() = 0;
  // A card picture of size x size from a file, or null.
  virtual std::shared_ptr<ToastImage> LoadCardImage(const std::wstring& path, int size) = 0;
};

// The host the plugin messages act on; null (the default) drops what needs it.
void SetHost(Host* host);
Host* CurrentHost();

}  // namespace NotchPlugins
