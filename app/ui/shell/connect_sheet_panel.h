// ConnectSheetPanel: the connect sheet in its simplest complete form: the
// remote ID (grouped as typed), the remote device's session password and
// Connect. Connect checks the ID (check digit, not this device's own), calls
// connectTo, closes the sheet and hands the new session to `openSession`;
// a failure shows the service's message or a fixed text and keeps the sheet
// open. Main thread only; lives inside the sheet.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <string>

#include "app/core/lifetime.h"
#include "app/theme/vx_presentation.h"
#include "app/ui/common/vx_id_field.h"
#include "app/ui/common/vx_primary_button.h"

namespace vx {

class AppController;
class L10n;
class SessionEngine;

class ConnectSheetPanel : public Gtk::Box {
 public:
  using OpenSession = std::function<void(std::shared_ptr<SessionEngine>)>;

  ConnectSheetPanel(std::shared_ptr<AppController> controller, const L10n& l10n, const std::string& id,
                    const std::string& password, VxDialogHandle handle, OpenSession openSession);

  VxIdField& idField() { return idField_; }
  Gtk::Entry& passwordEntry() { return password_; }
  Gtk::Label& errorLabel() { return error_; }
  VxPrimaryButton& connectButton() { return connect_; }

 private:
  void submit();
  static Task<void> connect(ConnectSheetPanel* self, WeakToken alive, std::shared_ptr<AppController> controller,
                            std::string id, std::string password, VxDialogHandle handle, OpenSession open);
  void showError(const std::string& text);

  std::shared_ptr<AppController> controller_;
  const L10n& l10n_;
  VxDialogHandle handle_;
  OpenSession openSession_;
  Gtk::Label title_;
  VxIdField idField_;
  Gtk::Label passwordCaption_;
  Gtk::Entry password_;
  Gtk::Label error_;
  VxPrimaryButton connect_;
  Lifetime lifetime_;
};

}  // namespace vx
