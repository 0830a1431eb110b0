// HostedSessionCard: the home screen's card while this device is hosted:
// "Session in progress", and for each hosted session the visitor (avatar,
// name, platform, ID and time so far), the rights in force as badges and
// "End session" for that session alone. Each block follows its own
// session. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

#include <memory>
#include <vector>

#include "app/core/stream.h"
#include "app/core/timer.h"
#include "app/ui/common/vx_avatar.h"
#include "app/ui/common/vx_card.h"
#include "app/ui/common/vx_danger_button.h"
#include "app/ui/common/vx_platform_icon.h"
#include "app/ui/host/host_session_actions.h"

namespace vx {

class L10n;
class SessionEngine;

// The column of blocks: made before VxCard takes it.
struct HostedSessionColumn {
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 12};
};

class HostedSessionCard : private HostedSessionColumn, public VxCard {
 public:
  class Block;

  HostedSessionCard(std::vector<std::shared_ptr<SessionEngine>> sessions,
                    std::shared_ptr<HostSessionActions> actions, const L10n& l10n);
  ~HostedSessionCard() override;

  const std::vector<std::unique_ptr<Block>>& blocks() const { return blocks_; }

 private:
  std::vector<std::unique_ptr<Block>> blocks_;
};

class HostedSessionCard::Block : public Gtk::Box {
 public:
  Block(std::shared_ptr<SessionEngine> engine, std::shared_ptr<HostSessionActions> actions, const L10n& l10n);
  ~Block() override;

  const Gtk::Label& name() const { return name_; }
  const Gtk::Label& details() const { return details_; }
  std::vector<std::string> badgeTexts() const;
  VxDangerButton& endButton() { return end_; }

 private:
  void refresh();

  std::shared_ptr<SessionEngine> engine_;
  std::shared_ptr<HostSessionActions> actions_;
  const L10n& l10n_;
  Gtk::Box who_{Gtk::ORIENTATION_HORIZONTAL, 10};
  std::unique_ptr<VxAvatar> avatar_;
  Gtk::Box lines_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Box nameRow_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Label name_;
  std::unique_ptr<VxPlatformIcon> platform_;
  Gtk::Label details_;
  Gtk::FlowBox badges_;
  std::vector<std::unique_ptr<Gtk::Widget>> badgeWidgets_;
  std::vector<std::string> badgeTexts_;
  VxDangerButton end_;
  bool ending_ = false;
  Subscription changes_;
  Timer clock_;
};

}  // namespace vx
