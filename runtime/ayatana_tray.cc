// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/ayatana_tray.h"

#include <libayatana-appindicator/app-indicator.h>

#include <utility>

#include "runtime/library_folder.h"

namespace vx::rt {

// What one menu item's "activate" handler needs; freed with the handler.
struct AyatanaTray::ItemBinding {
  AyatanaTray* tray;
  WeakToken alive;
  std::string key;
  bool checkbox = false;
  bool checked = false;
  gulong handler = 0;
};

AyatanaTray::AyatanaTray(std::string id, std::string assetRoot)
    : id_(std::move(id)), assetRoot_(assetRoot.empty() ? defaultAssetRoot() : std::move(assetRoot)) {}

AyatanaTray::~AyatanaTray() {
  lifetime_.end();
  destroy();
}

std::string AyatanaTray::defaultAssetRoot() { return libraryFolder(); }

std::string AyatanaTray::resolve(const std::string& path) const {
  if (path.empty() || g_path_is_absolute(path.c_str())) return path;
  g_autofree char* full = g_build_filename(assetRoot_.c_str(), path.c_str(), nullptr);
  return full;
}

void AyatanaTray::ensureIndicator() {
  if (indicator_) return;
  indicator_ = GObjectPtr<AppIndicator>::adopt(
      app_indicator_new(id_.c_str(), iconPath_.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS));
  app_indicator_set_title(indicator_.get(), "Vexel");
}

void AyatanaTray::updateStatus() {
  if (!indicator_) return;
  bool ready = !iconPath_.empty() && menu_;
  app_indicator_set_status(indicator_.get(), ready ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
}

void AyatanaTray::setIcon(const std::string& icon) {
  const bool themed = icon.find('/') == std::string::npos;
  iconPath_ = themed ? icon : resolve(icon);
  ensureIndicator();
  if (themed) {
    // Where the program runs uninstalled, its icons are beside it; hosts
    // look there before the desktop's themes.
    g_autofree char* local = g_build_filename(assetRoot_.c_str(), "icons", nullptr);
    if (g_file_test(local, G_FILE_TEST_IS_DIR)) app_indicator_set_icon_theme_path(indicator_.get(), local);
  }
  // A theme name, or an absolute file path, which the indicator, the
  // StatusNotifier hosts and the status-icon fallback accept as a name too.
  app_indicator_set_icon_full(indicator_.get(), iconPath_.c_str(), "Vexel");
  updateStatus();
}

void AyatanaTray::onActivate(GtkMenuItem* item, gpointer data) {
  auto* b = static_cast<ItemBinding*>(data);
  if (!b->alive.alive()) return;
  if (b->checkbox) {
    // The toolkit has already flipped the box. It keeps showing the state it
    // was given until the app hands over a new menu, so that it never shows
    // a value the app did not store. Setting it activates the item again,
    // hence the blocked handler.
    auto* check = GTK_CHECK_MENU_ITEM(item);
    if (static_cast<bool>(gtk_check_menu_item_get_active(check)) != b->checked) {
      g_signal_handler_block(item, b->handler);
      gtk_check_menu_item_set_active(check, b->checked);
      g_signal_handler_unblock(item, b->handler);
    }
  }
  // A listener may replace the menu, which frees this binding.
  std::string key = b->key;
  AyatanaTray* tray = b->tray;
  tray->clicks_.notify(key);
}

void AyatanaTray::freeBinding(gpointer data, GClosure*) { delete static_cast<ItemBinding*>(data); }

GtkWidget* AyatanaTray::makeItem(const TrayMenuItem& item) {
  if (item.kind == TrayMenuItem::Kind::Separator) return gtk_separator_menu_item_new();
  const bool checkbox = item.kind == TrayMenuItem::Kind::Checkbox;
  // Plain labels: an underscore in an ID or a password is not a mnemonic.
  GtkWidget* widget = checkbox ? gtk_check_menu_item_new_with_label(item.label.c_str())
                               : gtk_menu_item_new_with_label(item.label.c_str());
  gtk_widget_set_sensitive(widget, !item.disabled);
  if (item.disabled) {
    // Information only: it never reports, whoever activates it.
    if (checkbox) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.checked);
    return widget;
  }
  auto* binding = new ItemBinding{this, lifetime_.token(), item.key, checkbox, item.checked};
  binding->handler = g_signal_connect_data(widget, "activate", G_CALLBACK(&AyatanaTray::onActivate), binding,
                                           &AyatanaTray::freeBinding, GConnectFlags(0));
  if (checkbox && item.checked) {
    g_signal_handler_block(widget, binding->handler);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), TRUE);
    g_signal_handler_unblock(widget, binding->handler);
  }
  return widget;
}

void AyatanaTray::setContextMenu(const std::vector<TrayMenuItem>& items) {
  GtkWidget* menu = gtk_menu_new();
  auto fresh = GObjectPtr<GtkMenu>::adopt(GTK_MENU(g_object_ref_sink(menu)));
  for (const auto& item : items) {
    GtkWidget* widget = makeItem(item);
    gtk_widget_show(widget);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
  }
  gtk_widget_show(menu);
  ensureIndicator();
  app_indicator_set_menu(indicator_.get(), fresh.get());
  // The old menu goes only after the indicator lets go of it; destroying it
  // drops its items' handlers and bindings.
  GObjectPtr<GtkMenu> old = std::exchange(menu_, std::move(fresh));
  if (old) gtk_widget_destroy(GTK_WIDGET(old.get()));
  updateStatus();
}

void AyatanaTray::destroy() {
  if (indicator_) app_indicator_set_status(indicator_.get(), APP_INDICATOR_STATUS_PASSIVE);
  // The indicator unregisters from the desktop when it goes.
  indicator_.reset();
  if (menu_) {
    gtk_widget_destroy(GTK_WIDGET(menu_.get()));
    menu_.reset();
  }
  iconPath_.clear();
}

Connection AyatanaTray::onMenuItemClick(std::function<void(const std::string& key)> listener) {
  return clicks_.add(std::move(listener));
}

}  // namespace vx::rt
