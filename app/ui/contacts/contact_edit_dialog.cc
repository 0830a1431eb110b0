// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/contacts/contact_edit_dialog.h"

#include "app/l10n/l10n_keys.h"
#include "app/state/app_controller.h"
#include "app/ui/contacts/contact_listing.h"
#include "app/ui/settings/question_dialog.h"
#include "app/ui/util/text_utils.h"
#include "protocol/vx_ids.h"

namespace vx {

namespace k = L10nKey;

namespace {

// Runs the dialog that adds, edits or deletes a contact. showContactEditDialog() creates a shared
// Entry and hands it to the panel; the save button copies the field texts into it, and the
// coroutine, resumed with the dialog's result, has contactFromEntry() check them before saving
// through the account. Delete asks a second question first, and a cancelled dialog changes
// nothing. Tags are edited as one comma-separated text, joined for the field and split again on
// saving.
std::string joinTags(const std::vector<std::string>& tags) {
  std::string out;
  for (const auto& t : tags) out += (out.empty() ? "" : ", ") + t;
  return out;
}

}  // namespace

// A given contact makes this the edit form, with filled fields and a delete button; without one it
// is the add form. The buttons leave the account alone: each closes the handle with its own
// result.
ContactEditPanel::ContactEditPanel(const std::optional<Contact>& contact, bool trustEditable, const L10n& l10n,
                                   VxDialogHandle handle, std::shared_ptr<Entry> entry)
    : VxDialogPanel(l10n[contact ? k::editDevice : k::addDevice], kWidth),
      handle_(std::move(handle)),
      entry_(std::move(entry)),
      name_(l10n[k::nameLabel]),
      id_(nullptr),
      tags_(l10n[k::tagsLabel]),
      trusted_(l10n[k::trustedDeviceNoPassword], nullptr),
      cancel_(l10n[k::cancel], [this] { handle_.close(cancelled); }),
      save_(l10n[k::save], [this] {
        *entry_ = Entry{name_.text(), id_.text(), tags_.text(), trusted_.active()};
        // Closing comes after the entry is written, as the code waiting for the result reads it.
        handle_.close(saved);
      }) {
  set_name("vx-contact-edit");
  if (contact) {
    name_.setText(contact->name);
    id_.setText(VxIds::format(contact->vxId));
    tags_.setText(joinTags(contact->tags));
    trusted_.setActive(contact->trusted);
  }
  trusted_.setEnabled(trustEditable);
  trusted_.titleLabel().get_style_context()->add_class("vx-switch-title-small");
  content().pack_start(name_, false, false);
  content().pack_start(id_, false, false);
  // The switch sits 6 units under the tags, closer than the fields' 10.
  tagsAndTrust_.pack_start(tags_, false, false);
  tagsAndTrust_.pack_start(trusted_, false, false);
  content().pack_start(tagsAndTrust_, false, false);
  if (contact) {
    delete_ = std::make_unique<VxTextButton>(
        l10n[k::deleteAction], [this] { handle_.close(deleted); }, VxTextButton::Tone::danger);
    addLeading(*delete_);
  }
  addAction(cancel_);
  addAction(save_);
  // Focus the name once the dialog is on screen.
  name_.entry().signal_map().connect([this] { name_.entry().grab_focus(); });
  show_all();
}

// Normalizes the id and trims the name before checking them, and returns nothing when the id is
// invalid or the name empty. The internal id, presence, times and platform come from base, since
// the form has no fields for them; a new contact keeps Contact's defaults.
std::optional<Contact> contactFromEntry(const ContactEditPanel::Entry& entry, const std::optional<Contact>& base) {
  const std::string id = VxIds::normalize(entry.id);
  const std::string name = trimmed(entry.name);
  if (!VxIds::isValid(id) || name.empty()) return std::nullopt;
  Contact c;
  if (base) {
    c.id = base->id;
    c.online = base->online;
    c.lastSeen = base->lastSeen;
    c.lastConnected = base->lastConnected;
    c.platform = base->platform;
  }
  c.vxId = id;
  c.name = name;
  c.tags = ContactListing::splitTags(entry.tags);
  c.trusted = entry.trusted;
  return c;
}

// window and l10n are references, so the caller must keep both alive until the task ends; the
// other arguments are held by the coroutine itself.
Task<void> showContactEditDialog(Gtk::Window& window, std::shared_ptr<AppController> controller, const L10n& l10n,
                                 std::optional<Contact> contact, std::function<bool()> pageShown) {
  auto entry = std::make_shared<ContactEditPanel::Entry>();
  const bool trustEditable = controller->account().isLoggedIn();
  VxDialogBuilder build = [&contact, &l10n, entry, trustEditable](const VxDialogHandle& handle) {
    return std::make_unique<ContactEditPanel>(contact, trustEditable, l10n, handle, entry);
  };
  const int result = co_await showVxDialog(window, std::move(build));
  if (result == ContactEditPanel::deleted && contact) {
    // Deleting reaches every device of the account: one slip of the button
    // must not do it.
    const std::optional<bool> yes = co_await askQuestion(
        window, l10n[k::deleteContactTitle], l10n[k::deleteContactText], l10n[k::cancel], l10n[k::deleteAction], true);
    // A question closed without an answer counts as no.
    if (!yes || !*yes) co_return;
    co_await controller->account().deleteContact(*contact);
  } else if (result == ContactEditPanel::saved) {
    auto saved = contactFromEntry(*entry, contact);
    if (!saved) {
      // The page may have gone while the dialog was open, so it is asked only now; with no
      // pageShown given, no message appears.
      if (pageShown && pageShown()) showVxSnack(window, l10n[k::idDoesNotExist]);
      co_return;
    }
    co_await controller->account().saveContact(std::move(*saved));
  }
}

}  // namespace vx
