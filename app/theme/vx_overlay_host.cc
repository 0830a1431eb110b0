// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/theme/vx_overlay_host.h"

#include <algorithm>

namespace vx {

namespace {
// Stores a pointer to the host in its top-level window's data, moves it when the widget hierarchy
// changes, and holds the shared objects and destroy hooks that layers hand over.
constexpr const char* kKey = "vx-overlay-host";
}  // namespace

VxOverlayHost::VxOverlayHost() {
  get_style_context()->add_class("vx-overlay-host");
  signal_hierarchy_changed().connect([this](Gtk::Widget*) { registerOnToplevel(); });
}

VxOverlayHost::VxOverlayHost(Gtk::Widget& content) : VxOverlayHost() {
  add(content);
  content.show();
}

VxOverlayHost::~VxOverlayHost() {
  // Clears the entry only if it is still this host's, so a host registered later on the same
  // window stays findable.
  if (toplevel_ && toplevel_->get_data(kKey) == this) toplevel_->set_data(kKey, nullptr);
  // The list is moved out so that a hook calling release() cannot change it during the loop. The
  // hooks run before retained_ is cleared because they may reach their objects through weak
  // pointers.
  auto hooks = std::move(destroyHooks_);
  for (auto& [token, hook] : hooks) hook();
  retained_.clear();
}

void VxOverlayHost::registerOnToplevel() {
  auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (top == toplevel_) return;
  if (toplevel_ && toplevel_->get_data(kKey) == this) toplevel_->set_data(kKey, nullptr);
  toplevel_ = top;
  if (toplevel_) toplevel_->set_data(kKey, this);
}

VxOverlayHost* VxOverlayHost::of(Gtk::Window& window) { return static_cast<VxOverlayHost*>(window.get_data(kKey)); }

int VxOverlayHost::layerCount() const {
  int n = 0;
  for (auto* child : const_cast<VxOverlayHost*>(this)->get_children()) {
    // The overlay's children include the main content, which is not a layer.
    if (child != get_child()) ++n;
  }
  return n;
}

void VxOverlayHost::release(const void* token) {
  // The token serves only as an address to compare, so the second line may use it even if the
  // first destroyed the object.
  std::erase_if(retained_, [token](const Token& t) { return t.get() == token; });
  std::erase_if(destroyHooks_, [token](const auto& h) { return h.first == token; });
}

}  // namespace vx
