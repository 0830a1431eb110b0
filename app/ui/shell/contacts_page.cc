/*
 * Shows the controller's contacts as a scrolling list of buttons, or a placeholder when there are
 * none. Controller and locale changes both lead to rebuild, which compares contacts and language
 * with what was last drawn and replaces the whole list if either differs. Clicking a row passes
 * its ID to the callback given at construction.
 */
#include "app/ui/shell/contacts_page.h"

#include "app/l10n/l10n_keys.h"
#include "app/models/vx_ids.h"
#include "app/state/app_controller.h"

namespace vx {

ContactsPage::ContactsPage(std::shared_ptr<AppController> controller, LocaleState& locale,
                           std::function<void(std::string)> connect)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 14),
      controller_(std::move(controller)),
      locale_(locale),
      onConnect_(std::move(connect)) {
  set_name("vx-contacts-page");
  get_style_context()->add_class("vx-page");
  set_margin_start(24);
  set_margin_end(24);
  set_margin_top(24);
  set_margin_bottom(24);
  title_.get_style_context()->add_class("vx-page-title");
  title_.set_xalign(0);
  pack_start(title_, Gtk::PACK_SHRINK);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(list_);
  pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  controllerSub_ = controller_->observe([this] { rebuild(); });
  localeSub_ = locale_.observe([this] { rebuild(); });
  rebuild();
}

// Reads the contacts last drawn, not the controller's current ones.
std::vector<std::string> ContactsPage::names() const {
  std::vector<std::string> out;
  for (const auto& c : shown_) out.push_back(c.name);
  return out;
}

void ContactsPage::rebuild() {
  const L10n& l10n = locale_.l10n();
  title_.set_text(l10n[L10nKey::navAddressBook]);
  // On the first run an empty contact list equals the empty shown_, so the test below also asks
  // whether a placeholder or rows exist; otherwise the placeholder would not be made.
  auto contacts = controller_->peerContacts();
  // Controller notifications are frequent; rows are remade only when the
  // contacts or the language changed, and a click never destroys its own row
  // (it only opens the sheet).
  if (contacts == shown_ && locale_.locale() == shownLocale_ && (empty_ || !rows_.empty())) return;
  shown_ = contacts;
  shownLocale_ = locale_.locale();
  // Detached from list_ before clear destroys them.
  for (auto& r : rows_) list_.remove(*r);
  rows_.clear();
  if (empty_) list_.remove(*empty_);
  empty_.reset();
  if (contacts.empty()) {
    empty_ = std::make_unique<VxEmpty>(l10n[L10nKey::noDeviceSaved], VxIconKind::book);
    list_.pack_start(*empty_, Gtk::PACK_EXPAND_WIDGET);
    empty_->show_all();
    return;
  }
  for (const auto& c : contacts) {
    auto row = std::make_unique<Gtk::Button>();
    row->set_relief(Gtk::RELIEF_NONE);
    row->get_style_context()->add_class("vx-side-item");
    // Managed widgets belong to their container and go with the row, while the row itself is owned
    // by rows_.
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* name = Gtk::make_managed<Gtk::Label>(c.name);
    name->get_style_context()->add_class("vx-history-name");
    name->set_xalign(0);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    auto* id = Gtk::make_managed<Gtk::Label>(VxIds::format(c.vxId));
    id->get_style_context()->add_class("vx-body-small");
    id->set_xalign(0);
    box->pack_start(*name, Gtk::PACK_SHRINK);
    box->pack_start(*id, Gtk::PACK_SHRINK);
    row->add(*box);
    // Copied for the click handler, because `contacts` is local to this call. The callback gets
    // the stored ID, not the formatted one on the label.
    std::string vxId = c.vxId;
    row->signal_clicked().connect([this, vxId] {
      if (onConnect_) onConnect_(vxId);
    });
    list_.pack_start(*row, Gtk::PACK_SHRINK);
    row->show_all();
    rows_.push_back(std::move(row));
  }
}

}  // namespace vx
