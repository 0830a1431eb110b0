// SPDX-License-Identifier: GPL-3.0-or-later
// ContactRow: one address-book entry in the list: avatar with the initials,
// presence dot, then the name with its "trusted" and "session in progress"
// badges, a muted line with the grouped ID, the presence and the last
// connection, and the tags as grey badges; at the right an edit button and
// the Resume, Connect or (disabled) Offline text button. update() redraws it
// in place for a changed contact, session or language, so that its presence
// dot keeps its pulse state. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/l10n/app_localizations.h"
#include "app/ui/common/vx_avatar.h"
#include "app/ui/common/vx_badge.h"
#include "app/ui/common/vx_icon.h"
#include "app/ui/common/vx_online_dot.h"
#include "app/ui/common/vx_text_button.h"
#include "protocol/account/contact.h"

namespace vx {

class SessionEngine;

class ContactRow : public Gtk::Box {
 public:
  struct Model {
    Contact contact;
    // The open outgoing session to this contact, if any.
    std::shared_ptr<SessionEngine> session;
  };
  struct Actions {
    std::function<void(const Contact&)> edit;
    std::function<void(const Contact&)> connect;
    std::function<void(const std::shared_ptr<SessionEngine>&)> resume;
  };

  ContactRow(const Model& model, const L10n& l10n, Actions actions);

  void update(const Model& model, const L10n& l10n);

  const Contact& contact() const { return model_.contact; }
  Gtk::Label& nameLabel() { return name_; }
  Gtk::Label& detailLabel() { return detail_; }
  VxBadge& trustedBadge() { return trusted_; }
  VxBadge& sessionBadge() { return session_; }
  VxOnlineDot& dot() { return dot_; }
  Gtk::Button& editButton() { return edit_; }
  VxTextButton& actionButton() { return action_; }
  // The tag badges, in order.
  std::vector<std::string> tagTexts() const;

 private:
  Model model_;
  Actions actions_;
  VxAvatar avatar_;
  VxOnlineDot dot_;
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Box nameLine_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Label name_;
  VxBadge trusted_;
  VxBadge session_;
  Gtk::Label detail_;
  Gtk::FlowBox tags_;
  std::vector<std::unique_ptr<VxBadge>> tagBadges_;
  Gtk::Button edit_;
  VxIcon editIcon_{VxIconKind::edit, 18};
  VxTextButton action_;
};

}  // namespace vx
