// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/home/connect_sheet_panel.h"

#include <gtkmm/scrolledwindow.h>

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "app/theme/vx_presentation.h"
#include "app/ui/home/home_style.h"

namespace vx {

namespace k = L10nKey;

namespace {

// Lays out the connect form and passes its input to a callback supplied by the sheet's flow. The
// button and the Enter key both end in submit(), which does nothing while busy or before a
// callback is set. On the trusted path the password and remember widgets are never created, so
// their pointers stay null and the methods test them. Refusals and the waiting text share one
// label, restyled each time and shown through showNote().
constexpr const char* kPasswordHint = "______";

void styleLabel(Gtk::Label& label, const char* cssClass) {
  label.get_style_context()->add_class(cssClass);
  label.set_xalign(0);
  label.set_line_wrap(true);
}

}  // namespace

ConnectSheetPanel::ConnectSheetPanel(Model model, const L10n& l10n, Submit submit)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      submit_(std::move(submit)),
      id_(model.groupedId, 1.5),
      connect_(l10n[k::connect], [this] { this->submit(); }, std::nullopt, /*fillWidth=*/true) {
  HomeStyle::install();
  set_name("vx-connect-sheet");
  get_style_context()->add_class("vx-sheet-content");
  set_margin_start(24);
  set_margin_end(24);
  set_margin_top(20);
  set_margin_bottom(24);

  title_.set_text(model.title);
  styleLabel(title_, "vx-title-large");
  // Has to follow styleLabel(), which turns wrapping on: a long contact name is cut with an
  // ellipsis on one line instead.
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.set_line_wrap(false);
  pack_start(title_, Gtk::PACK_SHRINK);
  id_.get_style_context()->add_class("vx-sheet-id");
  id_.set_halign(Gtk::ALIGN_START);
  id_.set_margin_top(4);
  pack_start(id_, Gtk::PACK_SHRINK);

  if (!model.trusted) {
    passwordLabel_ = std::make_unique<Gtk::Label>(l10n[k::remoteDevicePassword]);
    styleLabel(*passwordLabel_, "vx-label-large");
    passwordLabel_->set_margin_top(20);
    passwordHint_ = std::make_unique<Gtk::Label>(l10n[k::remotePasswordHint]);
    styleLabel(*passwordHint_, "vx-body-small");
    passwordHint_->set_margin_top(4);
    password_ = std::make_unique<Gtk::Entry>();
    auto style = password_->get_style_context();
    style->add_class("vx-input");
    style->add_class("vx-sheet-password");
    password_->set_visibility(true);
    password_->set_placeholder_text(kPasswordHint);
    password_->set_input_purpose(Gtk::INPUT_PURPOSE_FREE_FORM);
    password_->set_input_hints(Gtk::INPUT_HINT_NO_SPELLCHECK | Gtk::INPUT_HINT_NO_EMOJI);
    password_->set_text(model.initialPassword);
    password_->set_margin_top(10);
    password_->signal_activate().connect([this] { this->submit(); });
    // Emptying the field leaves the message in place, including when showRefusal() does the
    // emptying. The next character typed hides it.
    password_->signal_changed().connect([this] {
      if (!password_->get_text().empty()) refusal_.hide();
    });

    rememberRow_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    rememberRow_->get_style_context()->add_class("vx-dense-switch");
    rememberRow_->set_margin_top(12);
    rememberTexts_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    rememberLabel_ = std::make_unique<Gtk::Label>(l10n[k::rememberPassword]);
    styleLabel(*rememberLabel_, "vx-body-medium");
    rememberNote_ = std::make_unique<Gtk::Label>(l10n[k::rememberPasswordNote]);
    styleLabel(*rememberNote_, "vx-switch-note");
    rememberTexts_->pack_start(*rememberLabel_, Gtk::PACK_SHRINK);
    rememberTexts_->pack_start(*rememberNote_, Gtk::PACK_SHRINK);
    remember_ = std::make_unique<Gtk::Switch>();
    remember_->set_valign(Gtk::ALIGN_CENTER);
    // Off by default, so a typed password is remembered only when the supporter asks for it.
    remember_->set_active(false);
    rememberRow_->pack_start(*rememberTexts_, Gtk::PACK_EXPAND_WIDGET);
    rememberRow_->pack_end(*remember_, Gtk::PACK_SHRINK);

    pack_start(*passwordLabel_, Gtk::PACK_SHRINK);
    pack_start(*passwordHint_, Gtk::PACK_SHRINK);
    pack_start(*password_, Gtk::PACK_SHRINK);
    pack_start(*rememberRow_, Gtk::PACK_SHRINK);
  }

  askRecording_.set_label(l10n[k::connectAskRecording]);
  askRecording_.set_active(false);
  askRecording_.set_margin_top(12);
  pack_start(askRecording_, Gtk::PACK_SHRINK);

  styleLabel(refusal_, "vx-sheet-refusal");
  refusal_.set_margin_top(12);
  pack_start(refusal_, Gtk::PACK_SHRINK);
  connect_.set_margin_top(20);
  pack_start(connect_, Gtk::PACK_SHRINK);
  show_all();
  // Hidden after show_all(), which has just made it visible. The flag set next keeps a later
  // show_all() on a parent from bringing up an empty message, while showNote() can still show it
  // directly.
  refusal_.hide();
  refusal_.set_no_show_all(true);
}

// Removes the refusal class before adding the waiting one, so the shared label never carries both
// looks. The password field and focus are left as they are.
void ConnectSheetPanel::showWaiting(const std::string& text) {
  refusal_.get_style_context()->remove_class("vx-sheet-refusal");
  refusal_.get_style_context()->add_class("vx-sheet-waiting");
  showNote(text);
}

// Without `retype` the typed password stays, so the same input can be sent again, for example
// after a lock-out. On the trusted path there is no field and only the text changes.
void ConnectSheetPanel::showRefusal(const std::string& text, bool retype) {
  if (retype && password_) {
    password_->set_text("");
    password_->grab_focus();
  }
  refusal_.get_style_context()->remove_class("vx-sheet-waiting");
  refusal_.get_style_context()->add_class("vx-sheet-refusal");
  showNote(text);
}

void ConnectSheetPanel::showNote(const std::string& text) {
  refusal_.set_text(text);
  refusal_.show();
  // The sheet took its height from the content it had: grow it to the new
  // line rather than cut the button.
  Gtk::Widget* up = get_parent();
  while (up && !dynamic_cast<Gtk::ScrolledWindow*>(up)) up = up->get_parent();
  // The search ends with null when no scrolled window encloses the panel; the text is then shown
  // without resizing. Otherwise the height is fitted for the current width, on which the wrapping
  // of the message depends.
  if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(up))
    fitScrolledHeight(*scroller, scroller->get_allocated_width(), scroller->get_max_content_height());
}

// Focus is taken after the base class has mapped the box, when the field is part of a window; in
// the constructor it has no window yet.
void ConnectSheetPanel::on_map() {
  Gtk::Box::on_map();
  if (password_) password_->grab_focus();
}

void ConnectSheetPanel::submit() {
  // Enter still reaches this method while an attempt runs, so the busy test is what prevents a
  // second connection.
  if (connect_.busy() || !submit_) return;
  // On the trusted path this passes an empty password and false; the flow accepts an empty
  // password only there.
  submit_(password_ ? std::string(password_->get_text()) : std::string(), remember());
}

}  // namespace vx
