// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/theme/vx_theme_manager.h"

#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "app/theme/vx_transitions.h"
#include "base/log.h"

namespace vx {

namespace {
VxThemeManager* gCurrent = nullptr;
constexpr std::chrono::milliseconds kFrame{16};
}  // namespace

VxThemeManager::VxThemeManager(Glib::RefPtr<Gdk::Screen> screen)
    : screen_(std::move(screen)), provider_(Gtk::CssProvider::create()) {
  provider_->signal_parsing_error().connect([](const Glib::RefPtr<const Gtk::CssSection>&, const Glib::Error& e) {
    log(LogLevel::kWarning, std::string("theme css error: ") + std::string(e.what()));
  });
  gCurrent = this;
}

VxThemeManager::~VxThemeManager() {
  if (installed_ && screen_) Gtk::StyleContext::remove_provider_for_screen(screen_, provider_);
  // A newer manager may have taken over the registration, so only the manager's own entry is
  // cleared.
  if (gCurrent == this) gCurrent = nullptr;
}

VxSemantic VxThemeManager::current() { return gCurrent ? gCurrent->shown_ : VxSemantic::light(); }
bool VxThemeManager::currentIsDark() { return gCurrent && gCurrent->dark_; }

bool VxThemeManager::systemPrefersDark() {
  auto settings = Gtk::Settings::get_default();
  if (!settings) return false;
  if (settings->property_gtk_application_prefer_dark_theme().get_value()) return true;
  const Glib::ustring name = settings->property_gtk_theme_name().get_value();
  return name.lowercase().find("dark") != Glib::ustring::npos;
}

void VxThemeManager::load(const VxSemantic& palette) {
  shown_ = palette;
  try {
    provider_->load_from_data(VxTheme(dark_, palette).css());
  } catch (const Glib::Error& e) {
    log(LogLevel::kWarning, std::string("theme css error: ") + std::string(e.what()));
  }
  // The provider joins the screen once; later loads replace the data inside it.
  if (!installed_ && screen_) {
    Gtk::StyleContext::add_provider_for_screen(screen_, provider_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    installed_ = true;
  }
}

void VxThemeManager::applyNow(bool dark) {
  // A switch still running would overwrite this palette on its next frame.
  timer_.cancel();
  dark_ = dark;
  applied_ = true;
  load(dark ? VxSemantic::dark() : VxSemantic::light());
  notifyListeners();
}

void VxThemeManager::setThemeMode(const std::string& themeMode) {
  const bool dark = VxTheme::resolveDark(themeMode, systemPrefersDark());
  if (!applied_ || VxMotion::reduced()) {
    // An unchanged mode still goes on to applyNow() while a switch is running, so turning on
    // reduced motion midway jumps to the final palette.
    if (applied_ && dark == dark_ && !timer_.active()) return;
    applyNow(dark);
    return;
  }
  if (dark == dark_) return;
  dark_ = dark;
  // Starting from the shown palette lets a reversal midway continue from the blended colours
  // without a jump.
  from_ = shown_;
  startMicros_ = nowMonotonicMicros();
  timer_ = Timer::periodic(kFrame, [this] { onFrame(); });
  notifyListeners();
}

void VxThemeManager::onFrame() {
  const double total = std::chrono::duration_cast<std::chrono::microseconds>(kSwitchDuration).count();
  // 50 ms into the 200 ms switch t is 0.25; a late frame is clamped to 1 and lands on the exact
  // target.
  const double t = std::clamp(double(nowMonotonicMicros() - startMicros_) / total, 0.0, 1.0);
  const VxSemantic target = dark_ ? VxSemantic::dark() : VxSemantic::light();
  if (t >= 1.0) {
    timer_.cancel();
    load(target);
    notifyListeners();
    return;
  }
  load(VxSemantic::lerp(from_, target, t));
}

}  // namespace vx
