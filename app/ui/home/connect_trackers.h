// SPDX-License-Identifier: GPL-3.0-or-later
// The two followers the connect sheet starts on a new outgoing session, each
// until the session's first outcome:
// trackRememberedPassword: a password is remembered for the device only once
//   it worked (the session connected), and a remembered password the device
//   refused ("bad_password") is forgotten;
// trackTrustedRefusal: a device that refused the trusted path
//   ("bad_password") loses its trusted-access entry, so that the next attempt
//   asks for a password.
// Main thread only.
#pragma once

#include <memory>
#include <string>

namespace vx {

class AppController;
class SessionEngine;

void trackRememberedPassword(std::shared_ptr<AppController> controller, const std::shared_ptr<SessionEngine>& engine,
                             std::string id, std::string password);
void trackTrustedRefusal(std::shared_ptr<AppController> controller, const std::shared_ptr<SessionEngine>& engine,
                         std::string id);

}  // namespace vx
