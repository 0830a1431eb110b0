// SPDX-License-Identifier: GPL-3.0-or-later
// VxOverlayHost: the place inside a window where dialogs, sheets and snack
// bars appear, above the window's content. The application root puts one
// around its content; it registers itself on its top-level window so that
// the presentation functions find it from the window alone. A window without
// a host has no place for snack bars (showVxSnack does nothing there) and
// shows dialogs in a separate modal window. Main thread only.
#pragma once

#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vx {

class VxOverlayHost : public Gtk::Overlay {
 public:
  VxOverlayHost();
  explicit VxOverlayHost(Gtk::Widget& content);
  ~VxOverlayHost() override;

  // The host registered on a window, or nullptr.
  static VxOverlayHost* of(Gtk::Window& window);

  // The screen-reader label of dialog barriers, in the current language.
  void setDismissLabel(const std::string& label) { dismissLabel_ = label; }
  const std::string& dismissLabel() const { return dismissLabel_; }

  // Layers currently shown above the content (dialogs and snack bars), in
  // stacking order; for tests and the shell.
  int layerCount() const;

  // Keeps an object alive as long as the host (or until release()).
  using Token = std::shared_ptr<void>;
  void retain(Token token) { retained_.push_back(std::move(token)); }
  void release(const void* token);
  // Runs fn when the host goes away while `token` is still retained (open
  // dialogs complete as dismissed); release(token) drops it.
  void onDestroy(const void* token, std::function<void()> fn) { destroyHooks_.emplace_back(token, std::move(fn)); }

 private:
  void registerOnToplevel();

  std::string dismissLabel_ = "Dismiss";
  Gtk::Window* toplevel_ = nullptr;
  std::vector<Token> retained_;
  std::vector<std::pair<const void*, std::function<void()>>> destroyHooks_;
};

}  // namespace vx
