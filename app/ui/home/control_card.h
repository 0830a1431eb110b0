// SPDX-License-Identifier: GPL-3.0-or-later
// ControlCard: the home screen's second card while nothing is hosted,
// "Control a device": the identifier field (Enter connects), a full-width
// "Connect" button with a monitor icon, and two text buttons in a wrapping
// row, "Transfer files only" (only the files right) and "View only" (only
// the clipboard right). Each hands the rights it asks for to `connect`
// (none: the controller's default rights). The field keeps its text for as
// long as the card lives. Main thread only.
#pragma once

#include <gtkmm/button.h>

#include <functional>
#include <optional>
#include <vector>

#include "app/ui/common/vx_card.h"
#include "app/ui/common/vx_card_content.h"
#include "app/ui/common/vx_id_field.h"
#include "app/ui/common/vx_primary_button.h"
#include "app/ui/common/vx_wrap_row.h"
#include "protocol/enums.h"

namespace vx {

class L10n;

class ControlCard : private VxCardContent, public VxCard {
 public:
  using Connect = std::function<void(std::optional<std::vector<SessionRight>> rights)>;

  ControlCard(const L10n& l10n, Connect connect);

  void update(const L10n& l10n);

  VxIdField& idField() { return idField_; }
  VxPrimaryButton& connectButton() { return connect_; }
  Gtk::Button& filesOnlyButton() { return filesOnly_; }
  Gtk::Button& viewOnlyButton() { return viewOnly_; }

 private:
  void request(std::optional<std::vector<SessionRight>> rights);

  Connect onConnect_;
  VxIdField idField_;
  VxPrimaryButton connect_;
  VxWrapRow options_{14, 4};
  Gtk::Button filesOnly_;
  Gtk::Button viewOnly_;
};

}  // namespace vx
