// SPDX-License-Identifier: GPL-3.0-or-later
// Shared set-up of the user-interface tests: GTK and gtkmm initialised on the
// test display, the generated theme installed, the reduced-motion setting
// switchable for a scope, and screenshots of a widget saved as PNG artefacts
// (into $VX_ARTIFACT_DIR, by default the build directory's tests/artifacts)
// for review; they are saved, never compared.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm/main.h>
#include <gtkmm/settings.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <cairomm/surface.h>
#include <glib/gstdio.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/theme/vx_theme_manager.h"

namespace vx::test {

inline void initGtk() {
  static bool done = false;
  if (done) return;
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display";
  Gtk::Main::init_gtkmm_internals();
  done = true;
}

// Animations on or off for a scope (the desktop's reduced-motion request).
class ScopedReducedMotion {
 public:
  explicit ScopedReducedMotion(bool reduced) : settings_(Gtk::Settings::get_default()) {
    previous_ = settings_->property_gtk_enable_animations().get_value();
    settings_->property_gtk_enable_animations() = !reduced;
  }
  ~ScopedReducedMotion() { settings_->property_gtk_enable_animations() = previous_; }
  ScopedReducedMotion(const ScopedReducedMotion&) = delete;
  ScopedReducedMotion& operator=(const ScopedReducedMotion&) = delete;

 private:
  Glib::RefPtr<Gtk::Settings> settings_;
  bool previous_;
};

inline std::string artifactDir() {
  const char* env = std::getenv("VX_ARTIFACT_DIR");
  std::string dir = (env && *env) ? env : std::string(VX_BUILD_DIR) + "/tests/artifacts";
  g_mkdir_with_parents(dir.c_str(), 0755);
  return dir;
}

// Draws a realized widget into an image and saves it as <name>.png in the
// artefact directory; returns the path.
inline std::string saveScreenshot(Gtk::Widget& widget, const std::string& name) {
  const int w = widget.get_allocated_width();
  const int h = widget.get_allocated_height();
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, std::max(w, 1), std::max(h, 1));
  auto cr = Cairo::Context::create(surface);
  gtk_widget_draw(widget.gobj(), cr->cobj());
  surface->flush();
  const std::string path = artifactDir() + "/" + name + ".png";
  surface->write_to_png(path);
  return path;
}

}  // namespace vx::test
