/*
 * Collects an ID and a password, checks the ID locally and then connects through the controller.
 * Enter in either field and the button all lead to submit, which starts the static coroutine
 * connect. The panel may be destroyed while that waits, so the coroutine carries its own copies
 * and touches the panel only after checking its token.
 */
#include "app/ui/shell/connect_sheet_panel.h"

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "app/models/error_message.h"
#include "app/models/vx_ids.h"
#include "app/state/app_controller.h"

namespace vx {

// l10n is kept by reference, so it must outlive the panel.
ConnectSheetPanel::ConnectSheetPanel(std::shared_ptr<AppController> controller, const L10n& l10n,
                                     const std::string& id, const std::string& password, VxDialogHandle handle,
                                     OpenSession openSession)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      controller_(std::move(controller)),
      l10n_(l10n),
      handle_(std::move(handle)),
      openSession_(std::move(openSession)),
      idField_([this] { submit(); }),
      connect_(l10n[L10nKey::connect], [this] { submit(); }, std::nullopt, true) {
  namespace k = L10nKey;
  set_name("vx-connect-sheet");
  set_margin_start(20);
  set_margin_end(20);
  set_margin_top(20);
  set_margin_bottom(20);
  title_.set_text(l10n[k::controlDevice]);
  title_.get_style_context()->add_class("vx-title-large");
  title_.set_xalign(0);
  idField_.setText(id);
  passwordCaption_.set_text(l10n[k::remoteDevicePassword]);
  passwordCaption_.get_style_context()->add_class("vx-input-label");
  passwordCaption_.set_xalign(0);
  password_.get_style_context()->add_class("vx-input");
  password_.set_visibility(false);
  password_.set_placeholder_text(l10n[k::remotePasswordHint]);
  password_.set_text(password);
  password_.signal_activate().connect([this] { submit(); });
  error_.get_style_context()->add_class("vx-error-text");
  error_.set_xalign(0);
  error_.set_line_wrap(true);
  // Keeps the empty error line hidden through the show_all below; showError shows it explicitly.
  error_.set_no_show_all(true);
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&title_, &idField_, &passwordCaption_, &password_,
                                                             &error_, &connect_}) {
    pack_start(*w, Gtk::PACK_SHRINK);
  }
  show_all();
}

void ConnectSheetPanel::showError(const std::string& text) {
  error_.set_text(text);
  error_.show();
}

void ConnectSheetPanel::submit() {
  // The busy flag stops a second Enter from starting another attempt while one is waiting.
  if (connect_.busy() || !handle_.open()) return;
  // Normalized first, so the validity check, the comparison with this device's own ID and the
  // connection all use the same form.
  std::string id = VxIds::normalize(idField_.text());
  if (!VxIds::isValid(id)) return showError(l10n_[L10nKey::idDoesNotExist]);
  if (id == controller_->vxId()) return showError(l10n_[L10nKey::idIsOwn]);
  error_.hide();
  connect_.setBusy(true);
  spawn(connect(this, lifetime_.token(), controller_, id, password_.get_text(), handle_, openSession_));
}

Task<void> ConnectSheetPanel::connect(ConnectSheetPanel* self, WeakToken alive,
                                      std::shared_ptr<AppController> controller, std::string id,
                                      std::string password, VxDialogHandle handle, OpenSession open) {
  std::shared_ptr<SessionEngine> engine;
  std::string failure;
  try {
    engine = co_await controller->connectTo(std::move(id), std::move(password));
  } catch (const ErrorMessage& e) {
    failure = e.message;
  } catch (const std::exception&) {
    // Anything else gets the fixed text.
  }
  // Needs no live panel: handle and open are the coroutine's own, so a session that arrives after
  // the panel is gone is still handed over.
  if (engine) {
    handle.close(1);
    if (open) open(engine);
    co_return;
  }
  // From here self is used, so a destroyed panel must end the coroutine first.
  if (!alive.alive()) co_return;
  self->connect_.setBusy(false);
  // An empty failure covers other exceptions as well as a null engine returned without one.
  self->showError(failure.empty() ? self->l10n_[L10nKey::somethingWentWrong] : failure);
}

}  // namespace vx
