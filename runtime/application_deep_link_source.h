// SPDX-License-Identifier: GPL-3.0-or-later
// ApplicationDeepLinkSource: the deep-link facility of this desktop. The
// desktop runs "vexel <link>" for the registered schemes. When no instance
// of this device runs, the link is an argument of the new program's start:
// the initial link is the first argument that carries a URI scheme. When one
// runs, the new start hands the link to it as an "open" request of the
// application (see the shell's MyApplication) and exits; the running
// instance's application object emits "open", and this source passes each
// link on to its listeners. Links that arrive before anyone listens are kept
// and given to the first listener, so a link opened while the program starts
// is not lost. Main thread only.
#pragma once

#include <gio/gio.h>

#include <string>
#include <vector>

#include "runtime/deep_link_source.h"
#include "runtime/listener_list.h"

namespace vx::rt {

class ApplicationDeepLinkSource : public DeepLinkSource {
 public:
  // application may be null: then only the start link is known.
  explicit ApplicationDeepLinkSource(const std::vector<std::string>& arguments, GApplication* application = nullptr);
  ~ApplicationDeepLinkSource() override;
  ApplicationDeepLinkSource(const ApplicationDeepLinkSource&) = delete;
  ApplicationDeepLinkSource& operator=(const ApplicationDeepLinkSource&) = delete;

  std::optional<std::string> initialLink() const override;
  Connection listen(std::function<void(const std::string& link)> onLink,
                    std::function<void(const std::string& error)> onError) override;

  // A link that reached the running program.
  void deliver(const std::string& link);

 private:
  static void onOpen(GApplication* application, GFile** files, gint count, gchar* hint, gpointer self);

  std::optional<std::string> initial_;
  GApplication* application_ = nullptr;  // weak: cleared when it goes
  gulong openHandler_ = 0;
  ListenerList<const std::string&> listeners_;
  std::vector<std::string> early_;
};

}  // namespace vx::rt
