// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/session/session_dialogs.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "app/theme/vx_presentation.h"
#include "app/ui/common/vx_danger_button.h"
#include "app/ui/common/vx_dialog_panel.h"
#include "app/ui/common/vx_ghost_button.h"
#include "app/ui/common/vx_icon.h"
#include "app/ui/common/vx_primary_button.h"

namespace vx {

namespace {

// The menu's list: one flat row per entry.
class MenuList : public Gtk::Box {
 public:
  MenuList(const std::vector<std::string>& entries, const VxDialogHandle& handle, std::optional<std::size_t> current)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2), handle_(handle), current_(current) {
    set_name("vx-session-menu");
    property_margin() = 8;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // The mark keeps the label's text the entry's own.
      auto row = std::make_unique<Gtk::Button>(entries[i]);
      if (current == i) {
        row->get_style_context()->add_class("vx-current");
        row->set_image(*Gtk::manage(new VxIcon(VxIconKind::check, 14)));
        row->set_image_position(Gtk::POS_RIGHT);
        row->set_always_show_image(true);
      }
      row->set_relief(Gtk::RELIEF_NONE);
      row->get_style_context()->add_class("vx-list-tile");
      row->get_style_context()->add_class("vx-menu-entry");
      if (auto* label = dynamic_cast<Gtk::Label*>(row->get_child())) label->set_xalign(0);
      row->signal_clicked().connect([handle, i] { handle.close(static_cast<int>(i)); });
      pack_start(*row, Gtk::PACK_SHRINK);
      rows_.push_back(std::move(row));
    }
    show_all();
  }

 protected:
  // The keyboard starts on the first entry; the arrows and Tab move, Enter
  // chooses, Escape closes without a choice.
  void on_map() override {
    Gtk::Box::on_map();
    if (current_ && *current_ < rows_.size()) {
      rows_[*current_]->grab_focus();
    } else if (!rows_.empty()) {
      rows_.front()->grab_focus();
    }
  }
  bool on_key_press_event(GdkEventKey* event) override {
    if (event->keyval == GDK_KEY_Escape) {
      handle_.close(-1);
      return true;
    }
    return Gtk::Box::on_key_press_event(event);
  }

 private:
  VxDialogHandle handle_;
  std::optional<std::size_t> current_;
  // The list owns its rows; they are not handed to GTK with manage().
  std::vector<std::unique_ptr<Gtk::Button>> rows_;
};

class FingerprintPanel : public Gtk::Box {
 public:
  FingerprintPanel(const L10n& l10n, const std::string& fingerprint, const VxDialogHandle& handle)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
        lock_(VxIconKind::lock, 16),
        ok_(l10n[L10nKey::sessionOk], [handle] { handle.close(0); }) {
    namespace k = L10nKey;
    set_name("vx-fingerprint-dialog");
    get_style_context()->add_class("vx-dialog");
    set_size_request(380, -1);
    title_.set_text(l10n[k::sessionFingerprintTitle]);
    title_.get_style_context()->add_class("vx-dialog-title");
    title_.set_xalign(0);
    text_.set_text(l10n[k::sessionFingerprintText]);
    text_.get_style_context()->add_class("vx-dialog-content");
    text_.set_xalign(0);
    text_.set_line_wrap(true);
    text_.set_max_width_chars(44);
    code_.set_text(fingerprint);
    code_.set_selectable(true);
    // Must follow set_selectable(), which makes a label focusable. Without focus the code can
    // still be selected with the mouse, but does not take the keyboard when the dialog opens.
    code_.set_can_focus(false);
    code_.get_style_context()->add_class("vx-fingerprint-code");
    code_.set_xalign(0);
    encrypted_.set_text(l10n[k::sessionEncrypted]);
    lockRow_.get_style_context()->add_class("vx-encrypted");
    lockRow_.pack_start(lock_, Gtk::PACK_SHRINK);
    lockRow_.pack_start(encrypted_, Gtk::PACK_SHRINK);
    ok_.set_halign(Gtk::ALIGN_END);
    pack_start(title_, Gtk::PACK_SHRINK);
    pack_start(text_, Gtk::PACK_SHRINK);
    pack_start(code_, Gtk::PACK_SHRINK);
    pack_start(lockRow_, Gtk::PACK_SHRINK);
    pack_start(ok_, Gtk::PACK_SHRINK);
    show_all();
  }

 private:
  Gtk::Label title_;
  Gtk::Label text_;
  Gtk::Label code_;
  Gtk::Box lockRow_{Gtk::ORIENTATION_HORIZONTAL, 6};
  VxIcon lock_;
  Gtk::Label encrypted_;
  VxPrimaryButton ok_;
};

class ConfirmPanel : public VxDialogPanel {
 public:
  ConfirmPanel(const L10n& l10n, const std::string& title, const std::string& body, const std::string& confirmLabel,
               const VxDialogHandle& handle)
      : VxDialogPanel(title, 380),
        handle_(handle),
        cancel_(l10n[L10nKey::cancel], [handle] { handle.close(0); }),
        confirm_(confirmLabel, [handle] { handle.close(1); }) {
    set_name("vx-confirm-dialog");
    body_.set_text(body);
    body_.get_style_context()->add_class("vx-dialog-content");
    body_.set_xalign(0);
    body_.set_line_wrap(true);
    body_.set_max_width_chars(44);
    content().pack_start(body_, Gtk::PACK_SHRINK);
    addAction(cancel_);
    addAction(confirm_);
    show_all();
  }
  VxGhostButton& cancelButton() { return cancel_; }

 protected:
  void on_map() override {
    VxDialogPanel::on_map();
    // The safe answer has the keyboard: Enter alone does not shut down.
    cancel_.button().grab_focus();
  }
  bool on_key_press_event(GdkEventKey* event) override {
    if (event->keyval == GDK_KEY_Escape) {
      handle_.close(0);
      return true;
    }
    return VxDialogPanel::on_key_press_event(event);
  }

 private:
  VxDialogHandle handle_;
  Gtk::Label body_;
  VxGhostButton cancel_;
  VxDangerButton confirm_;
};

}  // namespace

Task<bool> showConfirmDialog(Gtk::Window& window, const L10n& l10n, std::string title, std::string body,
                             std::string confirmLabel, OnDialogOpen onOpen) {
  VxDialogBuilder build = [&l10n, title = std::move(title), body = std::move(body),
                           confirmLabel = std::move(confirmLabel), onOpen](const VxDialogHandle& handle) {
    if (onOpen) onOpen(handle);
    return std::make_unique<ConfirmPanel>(l10n, title, body, confirmLabel, handle);
  };
  co_return co_await showVxDialog(window, std::move(build)) == 1;
}

Task<std::optional<std::size_t>> showSessionMenu(Gtk::Window& window, std::vector<std::string> entries,
                                                 OnDialogOpen onOpen, std::optional<std::size_t> current) {
  VxDialogBuilder build = [entries = std::move(entries), onOpen, current](const VxDialogHandle& handle) {
    if (onOpen) onOpen(handle);
    return std::make_unique<MenuList>(entries, handle, current);
  };
  const int chosen = co_await showVxSheet(window, std::move(build));
  if (chosen < 0) co_return std::nullopt;
  co_return static_cast<std::size_t>(chosen);
}

Task<void> showFingerprintDialog(Gtk::Window& window, const L10n& l10n, std::string fingerprint, OnDialogOpen onOpen) {
  // The fingerprint is moved into the builder, but l10n is held by reference and must live until
  // the builder has run. The panel reads it only while being constructed.
  VxDialogBuilder build = [&l10n, fingerprint = std::move(fingerprint), onOpen](const VxDialogHandle& handle) {
    if (onOpen) onOpen(handle);
    return std::make_unique<FingerprintPanel>(l10n, fingerprint, handle);
  };
  co_await showVxDialog(window, std::move(build));
}

}  // namespace vx
