// SPDX-License-Identifier: GPL-3.0-or-later
// The address book's edit dialog: ContactEditPanel is its content (name,
// ID, tags, the trusted switch, and Delete for an existing entry, Cancel,
// Save); showContactEditDialog shows it for a new contact (none) or an
// existing one and then does what the user chose: deleting once the user
// confirmed it ("Delete this contact?"), or saving a valid entry through the controller. An empty name or an ID that
// is not valid saves nothing and shows "This ID does not exist." while the
// page is still shown. Main thread only.
#pragma once

#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/l10n/app_localizations.h"
#include "app/theme/vx_presentation.h"
#include "app/ui/common/vx_dialog_panel.h"
#include "app/ui/common/vx_ghost_button.h"
#include "app/ui/common/vx_id_field.h"
#include "app/ui/common/vx_primary_button.h"
#include "app/ui/common/vx_switch_row.h"
#include "app/ui/common/vx_text_button.h"
#include "app/ui/common/vx_text_field.h"
#include "base/task.h"
#include "protocol/account/contact.h"

namespace vx {

class AppController;

class ContactEditPanel : public VxDialogPanel {
 public:
  static constexpr int kWidth = 380;
  enum Result { cancelled = 0, saved = 1, deleted = 2 };
  // What the fields held when Save was pressed.
  struct Entry {
    std::string name;
    std::string id;
    std::string tags;
    bool trusted = false;
  };

  // `entry` receives the fields on Save; trustEditable: the user is signed in.
  ContactEditPanel(const std::optional<Contact>& contact, bool trustEditable, const L10n& l10n, VxDialogHandle handle,
                   std::shared_ptr<Entry> entry);

  VxTextField& nameField() { return name_; }
  VxIdField& idField() { return id_; }
  VxTextField& tagsField() { return tags_; }
  VxSwitchRow& trustedSwitch() { return trusted_; }
  VxTextButton* deleteButton() { return delete_.get(); }
  VxGhostButton& cancelButton() { return cancel_; }
  VxPrimaryButton& saveButton() { return save_; }

 private:
  VxDialogHandle handle_;
  std::shared_ptr<Entry> entry_;
  VxTextField name_;
  VxIdField id_;
  Gtk::Box tagsAndTrust_{Gtk::ORIENTATION_VERTICAL, 6};
  VxTextField tags_;
  VxSwitchRow trusted_;
  std::unique_ptr<VxTextButton> delete_;
  VxGhostButton cancel_;
  VxPrimaryButton save_;
};

// The contact the fields describe, or none when the name is empty or the ID
// not valid. `base` gives the id, presence and history of an edited entry.
std::optional<Contact> contactFromEntry(const ContactEditPanel::Entry& entry, const std::optional<Contact>& base);

// pageShown: whether the page that opened the dialog is still shown (the
// snack needs it).
Task<void> showContactEditDialog(Gtk::Window& window, std::shared_ptr<AppController> controller, const L10n& l10n,
                                 std::optional<Contact> contact, std::function<bool()> pageShown);

}  // namespace vx
