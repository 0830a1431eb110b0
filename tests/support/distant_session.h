// SPDX-License-Identifier: GPL-3.0-or-later
// DistantSession: a real session across a shaped link (shaped_link.h): the
// signaling server (TLS, with a certificate made here for the link's near
// address, trusted by this process) and the client engine on the near side,
// the host (test_host_peer, capturing the screen of $DISPLAY) on the far
// side, reaching the server across the link. The client asks for control
// and files. Destruction ends the client, the host and the server and gives
// back this process's previous TLS trust. Main thread.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

#include "base/gobject_ptr.h"
#include "tests/support/child_process.h"
#include "tests/support/server_process.h"
#include "tests/support/session_client.h"
#include "tests/support/shaped_link.h"

namespace vx::test {

class DistantSession {
 public:
  // dir: a private directory for the server's database, the certificate
  // and the client's downloads ("downloads" below it).
  DistantSession(const ShapedLink& link, std::string dir);
  ~DistantSession();
  DistantSession(const DistantSession&) = delete;
  DistantSession& operator=(const DistantSession&) = delete;

  // Starts everything and connects the session with its files channel;
  // "" when connected, else what failed.
  std::string connect();

  SessionEngine& engine() { return *client_->engine; }
  ChildProcess& host() { return host_; }
  std::string downloads() const { return dir_ + "/downloads"; }
  // The client's transfer with this identifier, as it is now.
  std::optional<FileTransfer> transfer(const std::string& xfer);

 private:
  std::string startServer();

  const ShapedLink& link_;
  std::string dir_;
  ServerProcess server_;
  ChildProcess host_;
  std::unique_ptr<SessionClient> client_;
  GObjectPtr<GTlsDatabase> previousTrust_;
  bool trustReplaced_ = false;
};

}  // namespace vx::test
