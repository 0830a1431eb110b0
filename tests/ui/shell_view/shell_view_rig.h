// SPDX-License-Identifier: GPL-3.0-or-later
// ShellViewRig: the shell in a real window over a headless controller whose
// seams are all faked (ControllerTestRig), with virtual time, the fake tray
// and the window facility. Also finds widgets in the window's tree (dialogs
// included) by type. Header-only because the shared test support library
// has no widgets. Main thread only.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/container.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/l10n/locale_state.h"
#include "app/theme/vx_overlay_host.h"
#include "app/ui/shell/app_shell.h"
#include "tests/support/controller_test_rig.h"
#include "tests/support/fake_tray.h"
#include "tests/ui/ui_test_env.h"

namespace vx::test {

// Every widget of type W under root, depth first, internal children included.
template <class W>
void collect(Gtk::Widget& root, std::vector<W*>& out) {
  if (auto* w = dynamic_cast<W*>(&root)) out.push_back(w);
  if (auto* c = dynamic_cast<Gtk::Container*>(&root)) {
    std::vector<Gtk::Widget*> children;
    gtk_container_forall(
        c->gobj(),
        +[](GtkWidget* child, gpointer data) {
          static_cast<std::vector<Gtk::Widget*>*>(data)->push_back(Glib::wrap(child));
        },
        &children);
    for (auto* child : children) collect(*child, out);
  }
}

template <class W>
std::vector<W*> findAll(Gtk::Widget& root) {
  std::vector<W*> out;
  collect(root, out);
  return out;
}

// The text of the snack bar shown over a window, or "" when none is.
inline std::string snackText(Gtk::Widget& root) {
  for (auto* box : findAll<Gtk::Box>(root)) {
    if (!box->get_style_context()->has_class("vx-snack")) continue;
    for (auto* label : findAll<Gtk::Label>(*box)) return label->get_text();
  }
  return "";
}

class ShellViewRig {
 public:
  ShellViewRig(VirtualScheduler& sched, int width, int height, const std::string& lang = "en") : rig(sched) {
    initGtk();
    c = rig.start();
    setSettings([&](AppSettings& s) { s.locale = lang; });
    locale.setLocale(lang);
    // Follows the settings' language the way the application root does.
    localeSub = c->observe([this] { locale.setLocale(c->settings().locale); });
    shell = std::make_unique<AppShell>(c, locale, tray, rig.window);
    host = std::make_unique<VxOverlayHost>(*shell);
    window.set_default_size(width, height);
    window.add(*host);
    window.show_all();
    settleUntil([&] { return shell->get_mapped() && shell->get_allocated_width() == width; });
    rig.settle();
  }
  ~ShellViewRig() {
    shell.reset();
    rig.settle();
  }

  void setSettings(const std::function<void(AppSettings&)>& edit) {
    rig.run(c->updateSettings(c->settings().copyWith(edit)));
  }
  void settleUntil(const std::function<bool()>& pred) { rig.settleUntil(pred); }
  void resize(int width, int height) {
    window.resize(width, height);
    settleUntil([&] { return shell->get_allocated_width() == width && shell->get_allocated_height() == height; });
    rig.settle();
  }

  ControllerTestRig rig;
  std::shared_ptr<AppController> c;
  LocaleState locale{"en"};
  Subscription localeSub;
  std::shared_ptr<FakeTray> tray = std::make_shared<FakeTray>();
  std::unique_ptr<AppShell> shell;
  std::unique_ptr<VxOverlayHost> host;
  Gtk::Window window;  // destroyed first: its content is owned above
};

}  // namespace vx::test
