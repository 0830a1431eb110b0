// HomePage: this device's grouped ID (with copy) and its session password
// (with renew), and a field to control another device by its ID, which
// hands the ID to the connect sheet. It follows the controller and the
// language. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <string>

#include "app/core/stream.h"
#include "app/l10n/locale_state.h"
#include "app/ui/common/vx_card.h"
#include "app/ui/common/vx_ghost_button.h"
#include "app/ui/common/vx_id_box.h"
#include "app/ui/common/vx_id_field.h"
#include "app/ui/common/vx_primary_button.h"

namespace vx {

class AppController;

class HomePage : public Gtk::Box {
 public:
  HomePage(std::shared_ptr<AppController> controller, LocaleState& locale, std::function<void(std::string)> connect);

  VxIdBox& idBox() { return idBox_; }
  Gtk::Label& passwordLabel() { return password_; }
  VxIdField& idField() { return idField_; }
  VxPrimaryButton& connectButton() { return connect_; }

 private:
  void refresh();
  void submit();

  std::shared_ptr<AppController> controller_;
  LocaleState& locale_;
  std::function<void(std::string)> onConnect_;
  Gtk::Box device_{Gtk::ORIENTATION_VERTICAL, 8};
  VxIdBox idBox_;
  Gtk::Label passwordCaption_;
  Gtk::Box passwordRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label password_;
  VxGhostButton renew_;
  VxCard deviceCard_;
  Gtk::Box control_{Gtk::ORIENTATION_VERTICAL, 8};
  VxIdField idField_;
  VxPrimaryButton connect_;
  VxCard controlCard_;
  Subscription controllerSub_;
  Subscription localeSub_;
};

}  // namespace vx
