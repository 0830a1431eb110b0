// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/contacts/contacts_screen.h"

#include <atkmm/object.h>

#include <algorithm>

#include "app/l10n/l10n_keys.h"
#include "app/state/app_controller.h"
#include "app/ui/contacts/contact_edit_dialog.h"
#include "app/ui/contacts/contact_listing.h"

namespace vx {

namespace k = L10nKey;

ContactsScreen::ContactsScreen(std::shared_ptr<AppController> controller, LocaleState& locale, Navigation navigation)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 14),
      controller_(std::move(controller)),
      locale_(locale),
      navigation_(std::move(navigation)),
      add_(locale.l10n()[k::addDevice], [this] { edit(std::nullopt); }, VxIconKind::plus) {
  set_name("vx-contacts-page");
  get_style_context()->add_class("vx-page");
  property_margin() = 24;

  title_.get_style_context()->add_class("vx-headline-small");
  title_.set_xalign(0);
  summary_.get_style_context()->add_class("vx-body-small");
  summary_.set_xalign(0);
  titles_.pack_start(title_, false, false);
  titles_.pack_start(summary_, false, false);
  header_.pack_start(titles_, true, true);
  add_.set_valign(Gtk::ALIGN_CENTER);
  header_.pack_end(add_, false, false);
  pack_start(header_, false, false);

  // The search field: an icon and a bare entry inside one input frame.
  searchBox_.get_style_context()->add_class("vx-search-field");
  search_.get_style_context()->add_class("vx-bare-entry");
  search_.set_hexpand(true);
  searchIcon_.set_margin_start(12);
  searchBox_.pack_start(searchIcon_, false, false);
  searchBox_.pack_start(search_, true, true);
  search_.signal_changed().connect([this] { refresh(); });
  // The focus style goes on the frame, as the entry inside is bare. Returning false lets the
  // entry's own focus handling go on.
  search_.signal_focus_in_event().connect([this](GdkEventFocus*) {
    searchBox_.get_style_context()->add_class("vx-focused");
    return false;
  });
  search_.signal_focus_out_event().connect([this](GdkEventFocus*) {
    searchBox_.get_style_context()->remove_class("vx-focused");
    return false;
  });
  pack_start(searchBox_, false, false);
  pack_start(body_, true, true);
  show_all();

  controllerSub_ = controller_->observe([this] { refresh(); });
  localeSub_ = locale_.observe([this] { refresh(); });
  // body_ is still empty here; this first refresh puts the list card or the empty view into it.
  refresh();
}

std::vector<ContactRow*> ContactsScreen::rows() const {
  std::vector<ContactRow*> out;
  // at() throws for an unknown key, so this relies on order_ and rows_ naming the same contacts.
  for (const auto& id : order_) out.push_back(rows_.at(id).get());
  return out;
}

Gtk::Window* ContactsScreen::window() {
  Gtk::Widget* top = get_toplevel();
  // GTK returns the topmost ancestor even when the page is in no window, hence the check for a
  // real toplevel.
  if (!top || !top->get_is_toplevel()) return nullptr;
  return dynamic_cast<Gtk::Window*>(top);
}

void ContactsScreen::edit(std::optional<Contact> contact) {
  auto* w = window();
  if (!w) return;
  auto alive = lifetime_.token();
  // The dialog can outlast this page, so the token is tested first; get_mapped() must not run on a
  // destroyed object.
  auto shown = [this, alive] { return alive.alive() && get_mapped(); };
  spawn(showContactEditDialog(*w, controller_, locale_.l10n(), std::move(contact), shown), "contact edit failed: ");
}

void ContactsScreen::showList(bool any) {
  if (any && !card_) {
    if (empty_) body_.remove(*empty_);
    empty_.reset();
    list_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    scroller_ = std::make_unique<Gtk::ScrolledWindow>();
    scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_->add(*list_);
    VxCard::Options options;
    options.insetX = 16;
    options.insetY = 4;
    options.expand = true;
    card_ = std::make_unique<VxCard>(*scroller_, options);
    body_.pack_start(*card_, true, true);
    card_->show_all();
  } else if (!any && !empty_) {
    if (card_) body_.remove(*card_);
    rows_.clear();
    // Must be emptied with the list: if the old keys stayed, the same contacts coming back would
    // look unchanged to refresh(), which would return before packing their rows into the new
    // list_.
    order_.clear();
    dividers_.clear();
    card_.reset();
    scroller_.reset();
    list_.reset();
    empty_ = std::make_unique<VxEmpty>(locale_.l10n()[k::noDeviceSaved], VxIconKind::book);
    empty_->set_vexpand(true);
    body_.pack_start(*empty_, true, true);
    empty_->show_all();
  }
}

void ContactsScreen::refresh() {
  const L10n& l10n = locale_.l10n();
  const auto peers = controller_->account().peerContacts();
  // Counted over all peers, so the summary does not change with the search.
  const auto online = std::count_if(peers.begin(), peers.end(), [](const Contact& c) { return c.online; });
  title_.set_text(l10n[k::navAddressBook]);
  summary_.set_text(l10n.devicesSummary(static_cast<long long>(peers.size()), online));
  add_.setLabel(l10n[k::addDevice]);
  search_.set_placeholder_text(l10n[k::searchHint]);
  search_.get_accessible()->set_name(l10n[k::searchHint]);

  const auto listed = ContactListing::list(peers, search_.get_text().raw());
  showList(!listed.empty());
  if (empty_) {
    empty_->label().set_text(l10n[k::noDeviceSaved]);
    return;
  }

  // Rows are kept by contact and updated in place; only the order and the
  // lines between rows are remade.
  std::vector<std::string> order;
  std::map<std::string, std::unique_ptr<ContactRow>> kept;
  for (const auto& c : listed) {
    const std::string key = c.id + "/" + c.vxId;
    // A repeated key is skipped: one row widget cannot be packed twice, and the divider test below
    // needs distinct keys.
    if (kept.count(key)) continue;
    ContactRow::Model model{c, controller_->sessions().sessionTo(c.vxId)};
    auto found = rows_.find(key);
    std::unique_ptr<ContactRow> row;
    if (found != rows_.end()) {
      // Reused rows move out of rows_, so that those left behind are exactly the ones to take off
      // the list.
      row = std::move(found->second);
      rows_.erase(found);
      row->update(model, l10n);
    } else {
      ContactRow::Actions actions;
      actions.edit = [this](const Contact& contact) { edit(contact); };
      actions.connect = [this](const Contact& contact) {
        if (navigation_.connect) navigation_.connect(contact);
      };
      actions.resume = [this](const std::shared_ptr<SessionEngine>& engine) {
        if (navigation_.openSession) navigation_.openSession(engine);
      };
      row = std::make_unique<ContactRow>(model, l10n, std::move(actions));
    }
    order.push_back(key);
    kept[key] = std::move(row);
  }
  // What is left in rows_ is no longer listed.
  for (auto& [key, row] : rows_) list_->remove(*row);
  // Destroys the rows no longer listed, now that they are out of list_.
  rows_ = std::move(kept);
  // An added or dropped contact changes the order too, so equal orders mean that each row is
  // already packed in its place. A, B turning into A, C goes on to the repacking below.
  if (order == order_) return;
  for (auto& d : dividers_) list_->remove(*d);
  dividers_.clear();
  for (auto& [key, row] : rows_) {
    // A row made in this pass has no parent yet. Taking the others out does not destroy them,
    // since rows_ owns them.
    if (row->get_parent()) list_->remove(*row);
  }
  for (const auto& key : order) {
    // Every row but the first gets a line above it, so three rows have two dividers.
    if (key != order.front()) {
      dividers_.push_back(std::make_unique<Gtk::Box>());
      dividers_.back()->get_style_context()->add_class("vx-divider");
      dividers_.back()->set_size_request(-1, 1);
      list_->pack_start(*dividers_.back(), false, false);
      dividers_.back()->show();
    }
    list_->pack_start(*rows_[key], false, false);
    rows_[key]->show();
  }
  order_ = std::move(order);
}

}  // namespace vx
