// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/contacts/contact_row.h"

#include <atkmm/object.h>

#include "app/l10n/l10n_keys.h"
#include "app/ui/util/formatters.h"
#include "app/ui/util/text_utils.h"
#include "protocol/vx_ids.h"

namespace vx {

namespace k = L10nKey;

ContactRow::ContactRow(const Model& model, const L10n& l10n, Actions actions)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0),
      model_(model),
      actions_(std::move(actions)),
      avatar_(model.contact.initials(), 32),
      dot_(model.contact.online, 8),
      trusted_("", VxBadgeTone::blue),
      session_("", VxBadgeTone::ok),
      action_("", nullptr) {
  get_style_context()->add_class("vx-contact-row");
  set_margin_top(8);
  set_margin_bottom(8);
  avatar_.set_valign(Gtk::ALIGN_CENTER);
  dot_.set_valign(Gtk::ALIGN_CENTER);
  dot_.set_margin_start(10);
  dot_.set_margin_end(10);
  pack_start(avatar_, false, false);
  pack_start(dot_, false, false);

  name_.get_style_context()->add_class("vx-contact-name");
  name_.set_xalign(0);
  name_.set_ellipsize(Pango::ELLIPSIZE_END);
  // Keeps show_all() from revealing the badges; update() alone decides whether they are visible.
  // The tag box below is treated the same way.
  trusted_.set_no_show_all(true);
  session_.set_no_show_all(true);
  nameLine_.pack_start(name_, false, true);
  nameLine_.pack_start(trusted_, false, false);
  nameLine_.pack_start(session_, false, false);
  detail_.get_style_context()->add_class("vx-contact-detail");
  detail_.set_xalign(0);
  detail_.set_ellipsize(Pango::ELLIPSIZE_END);
  tags_.set_selection_mode(Gtk::SELECTION_NONE);
  tags_.set_row_spacing(4);
  tags_.set_column_spacing(4);
  // GtkFlowBox stops at 7 children per line by default; the higher limit lets the width decide
  // where tags wrap.
  tags_.set_max_children_per_line(64);
  tags_.set_homogeneous(false);
  tags_.set_margin_top(4);
  tags_.set_no_show_all(true);
  texts_.set_valign(Gtk::ALIGN_CENTER);
  texts_.pack_start(nameLine_, false, false);
  texts_.pack_start(detail_, false, false);
  texts_.pack_start(tags_, false, false);
  pack_start(texts_, true, true);

  edit_.set_relief(Gtk::RELIEF_NONE);
  edit_.get_style_context()->add_class("vx-icon-button");
  edit_.set_valign(Gtk::ALIGN_CENTER);
  edit_.add(editIcon_);
  edit_.signal_clicked().connect([this] {
    // Passes the contact of the last update(), not the one the row was built with.
    if (actions_.edit) actions_.edit(model_.contact);
  });
  edit_.set_margin_start(8);
  action_.set_margin_start(4);
  pack_start(edit_, false, false);
  pack_start(action_, false, false);
  show_all();
  // Comes after show_all(), so that the visibility set here is the one that lasts.
  update(model, l10n);
}

void ContactRow::update(const Model& model, const L10n& l10n) {
  model_ = model;
  const Contact& c = model_.contact;
  avatar_.setInitials(c.initials());
  dot_.setOnline(c.online);
  name_.set_text(c.name);
  trusted_.set_text(l10n[k::trustedBadge]);
  trusted_.set_visible(c.trusted);
  session_.set_text(l10n[k::sessionInProgress]);
  session_.set_visible(model_.session != nullptr);
  detail_.set_text(VxIds::format(c.vxId) + ", " + lowered(l10n[c.online ? k::online : k::offline]) + ", " +
                   l10n[k::lastConnectionPrefix] + relativeDate(l10n, c.lastConnected));

  std::vector<std::string> shownTags = tagTexts();
  if (shownTags != c.tags) {
    // Each badge sits in a wrapper the flow box made: out of it, then the
    // wrapper out of the box.
    for (auto& badge : tagBadges_) {
      if (auto* wrapper = badge->get_parent()) {
        static_cast<Gtk::Container*>(wrapper)->remove(*badge);
        tags_.remove(*wrapper);
      }
    }
    tagBadges_.clear();
    for (const auto& tag : c.tags) {
      tagBadges_.push_back(std::make_unique<VxBadge>(tag, VxBadgeTone::grey));
      tags_.add(*tagBadges_.back());
      tagBadges_.back()->show();
    }
    // The box's own wrappers hug their badge, so that badges sit 4 apart.
    for (auto* wrapper : tags_.get_children()) {
      wrapper->set_halign(Gtk::ALIGN_START);
      wrapper->set_hexpand(false);
      wrapper->show();
    }
  }
  tags_.set_visible(!c.tags.empty());

  edit_.set_tooltip_text(l10n[k::editDevice]);
  edit_.get_accessible()->set_name(l10n[k::editDevice]);
  if (model_.session) {
    action_.set_label(l10n[k::resume]);
    action_.setTone(VxTextButton::Tone::brand);
    action_.setAction([this] {
      if (actions_.resume) actions_.resume(model_.session);
    });
  } else if (c.online) {
    action_.set_label(l10n[k::connect]);
    action_.setTone(VxTextButton::Tone::brand);
    action_.setAction([this] {
      if (actions_.connect) actions_.connect(model_.contact);
    });
  } else {
    action_.set_label(l10n[k::offline]);
    action_.setTone(VxTextButton::Tone::muted);
    action_.setAction(nullptr);
  }
}

std::vector<std::string> ContactRow::tagTexts() const {
  std::vector<std::string> out;
  for (const auto& badge : tagBadges_) out.push_back(badge->get_text());
  return out;
}

}  // namespace vx
