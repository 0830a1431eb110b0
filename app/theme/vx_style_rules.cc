// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/theme/vx_style_rules.h"

#include <gdkmm/screen.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

namespace vx {

// Loads a CSS string for the whole default screen, at most once per flag. The flag is set last, so
// a call without a screen, or one whose CSS throws while parsing, leaves it unset and a later call
// tries again.
void installVxStyleRules(const char* css, bool& installed) {
  auto screen = Gdk::Screen::get_default();
  if (installed || !screen) return;
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(css);
  Gtk::StyleContext::add_provider_for_screen(screen, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  installed = true;
}

}  // namespace vx
