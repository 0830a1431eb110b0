// HostBannerStrip: the strip shown over the pages while a visitor is
// connected to this device, in its simplest form: "Controlled by <name>"
// and End session (ends the hosted session). Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>

#include "app/ui/common/vx_danger_button.h"

namespace vx {

class L10n;
class SessionEngine;

class HostBannerStrip : public Gtk::Box {
 public:
  HostBannerStrip(std::shared_ptr<SessionEngine> engine, const L10n& l10n);

  Gtk::Label& text() { return text_; }
  VxDangerButton& endButton() { return end_; }

 private:
  std::shared_ptr<SessionEngine> engine_;
  Gtk::Label text_;
  VxDangerButton end_;
};

}  // namespace vx
