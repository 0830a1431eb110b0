// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/plugin_registrar.h"

namespace vx::rt {

GtkWindow* PluginRegistrar::window() const {
  GtkWidget* view = registry_.view();
  if (!view) return nullptr;
  GtkWidget* top = gtk_widget_get_toplevel(view);
  // GTK returns the topmost ancestor even when that is no window.
  return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

}  // namespace vx::rt
