// SPDX-License-Identifier: GPL-3.0-or-later
// AyatanaTray: the tray facility on libayatana-appindicator3. One indicator
// (a StatusNotifierItem, or the toolkit's status icon where the desktop only
// has an XEmbed tray) carries the icon and a GtkMenu built afresh from each
// item list. A desktop without any tray host simply never shows it; nothing
// fails. The icon is a theme icon name (installed in the hicolor theme; the
// build tree's copy sits in "<asset root>/icons", which the indicator then
// names as its icon theme path), or an image path: a relative one under the
// asset root, by default the program's library folder (libraryFolder()).
// Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "base/gobject_ptr.h"
#include "base/lifetime.h"
#include "runtime/listener_list.h"
#include "runtime/tray.h"

typedef struct _AppIndicator AppIndicator;

namespace vx::rt {

class AyatanaTray : public Tray {
 public:
  // id names the indicator on the bus; assetRoot empty means defaultAssetRoot().
  explicit AyatanaTray(std::string id = "vexel", std::string assetRoot = {});
  ~AyatanaTray() override;
  AyatanaTray(const AyatanaTray&) = delete;
  AyatanaTray& operator=(const AyatanaTray&) = delete;

  void setIcon(const std::string& imagePath) override;
  void setContextMenu(const std::vector<TrayMenuItem>& items) override;
  void destroy() override;
  Connection onMenuItemClick(std::function<void(const std::string& key)> listener) override;

  // What the desktop is given: null until an icon or a menu was set, and
  // again after destroy().
  AppIndicator* indicator() const { return indicator_.get(); }
  GtkMenu* menu() const { return menu_.get(); }
  // The icon in use: the theme icon name, or the image file (absolute);
  // empty before setIcon.
  const std::string& iconPath() const { return iconPath_; }

  // A relative path taken under the asset root; an absolute one unchanged.
  std::string resolve(const std::string& path) const;
  // "<folder of the running executable>/lib".
  static std::string defaultAssetRoot();

 private:
  struct ItemBinding;
  static void onActivate(GtkMenuItem* item, gpointer data);
  static void freeBinding(gpointer data, GClosure*);
  void ensureIndicator();
  // The indicator is shown once it has both an icon and a menu.
  void updateStatus();
  GtkWidget* makeItem(const TrayMenuItem& item);

  std::string id_;
  std::string assetRoot_;
  std::string iconPath_;
  GObjectPtr<AppIndicator> indicator_;
  GObjectPtr<GtkMenu> menu_;
  ListenerList<const std::string&> clicks_;
  // Menu item handlers check it: a menu still referenced by the desktop
  // side may outlive this object.
  Lifetime lifetime_;
};

}  // namespace vx::rt
