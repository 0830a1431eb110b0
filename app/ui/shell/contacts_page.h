// ContactsPage: the address book in its simplest form: the title and the
// contacts other than this device, in address-book order, each row with
// its name and grouped ID; a click on a row hands the ID to the connect
// sheet. Without contacts it shows the empty state. It follows the
// controller and the language. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/stream.h"
#include "app/l10n/locale_state.h"
#include "app/models/contact.h"
#include "app/ui/common/vx_empty.h"

namespace vx {

class AppController;

class ContactsPage : public Gtk::Box {
 public:
  ContactsPage(std::shared_ptr<AppController> controller, LocaleState& locale,
               std::function<void(std::string)> connect);

  Gtk::Label& title() { return title_; }
  // The names shown, in order.
  std::vector<std::string> names() const;
  const std::vector<std::unique_ptr<Gtk::Button>>& rows() const { return rows_; }
  VxEmpty* emptyState() { return empty_.get(); }

 private:
  void rebuild();

  std::shared_ptr<AppController> controller_;
  LocaleState& locale_;
  std::function<void(std::string)> onConnect_;
  Gtk::Label title_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 2};
  std::unique_ptr<VxEmpty> empty_;
  std::vector<std::unique_ptr<Gtk::Button>> rows_;
  std::vector<Contact> shown_;
  std::string shownLocale_;
  Subscription controllerSub_;
  Subscription localeSub_;
};

}  // namespace vx
