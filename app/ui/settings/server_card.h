// SPDX-License-Identifier: GPL-3.0-or-later
// ServerCard: "Server": the signaling and account addresses and the
// optional certificate fingerprint of a self-hosted server. The fields show
// the settings' own choice; their hints show the server used without it
// (the administrator's or the build's). "Test" checks what is typed without
// saving it; "Save" stores it when the addresses pass the URL rules, or
// clears the choice when both addresses are empty. Main thread only.
#pragma once

#include <gtkmm/label.h>

#include "app/models/server_address.h"
#include "app/ui/common/vx_card.h"
#include "app/ui/common/vx_ghost_button.h"
#include "app/ui/common/vx_primary_button.h"
#include "app/ui/common/vx_text_field.h"
#include "app/ui/settings/settings_card.h"
#include "base/task.h"

namespace vx {

class ServerCard : public SettingsCard {
 public:
  explicit ServerCard(const SettingsContext& context);

  void refresh() override;

  VxTextField& signalingField() { return signaling_; }
  VxTextField& accountField() { return account_; }
  VxTextField& fingerprintField() { return fingerprint_; }
  VxButton& testButton() { return test_; }
  VxButton& saveButton() { return save_; }
  // The outcome of the last test or save, in the current language.
  Gtk::Label& statusLabel() { return status_; }
  bool testing() const { return testing_; }

 private:
  ServerAddress typed() const;
  Task<void> runTest();
  void save();
  void showStatus(std::string_view key, std::string detail = {});

  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 14};
  Gtk::Label help_;
  VxTextField signaling_{""};
  VxTextField account_{""};
  VxTextField fingerprint_{""};
  Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 10};
  VxGhostButton test_;
  VxPrimaryButton save_;
  Gtk::Label status_;
  VxCard card_;
  ServerAddress shownFor_;
  bool filled_ = false;
  bool testing_ = false;
  // The last outcome: a text key and the English detail of a problem.
  std::string statusKey_;
  std::string statusDetail_;
};

}  // namespace vx
