// SPDX-License-Identifier: GPL-3.0-or-later
// DeepLinks: turns the links this program is opened with ("vexel://<id>",
// "vexel:<id>", the earlier product's "tolvane:" forms, and web links on the
// two web domains whose last path segment is an ID) into connection targets
// and publishes them on `targets`. It also builds the invitation link the
// home screen shares. A missing or failing link facility only disables deep
// links. One instance, owned by the controller. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/stream.h"
#include "base/task.h"
#include "runtime/connection.h"
#include "runtime/deep_link_source.h"

namespace vx {

struct DeepLinkTarget {
  // The remote device's ID: nine digits, valid.
  std::string identifier;
  // The "pw" query parameter; none when absent (it may be present and empty).
  std::optional<std::string> password;
  // The "link" query parameter is exactly "1".
  bool link = false;
  // The "server" query parameter, the server the link's device uses, in
  // its link form ("HOST[:PORT]", linkFormOf); none when absent, when it is
  // not of that form, or for a link of the default server.
  std::optional<std::string> server;

  bool operator==(const DeepLinkTarget&) const = default;
};

class DeepLinks {
 public:
  // Deployment defaults of the service's web domain and the earlier
  // product's web domain.
  static constexpr std::string_view kWebDomain = "vexel.app";
  static constexpr std::string_view kLegacyWebDomain = "tolvane.app";

  // source may be null (no facility): init() then only logs that deep links
  // are unavailable.
  explicit DeepLinks(std::shared_ptr<rt::DeepLinkSource> source, std::string webDomain = std::string(kWebDomain),
                     std::string legacyWebDomain = std::string(kLegacyWebDomain));
  ~DeepLinks();
  DeepLinks(const DeepLinks&) = delete;
  DeepLinks& operator=(const DeepLinks&) = delete;

  // "vexel://" followed by the ID's digits, with the password as its "pw"
  // parameter (escaped) when there is one, so that opening or scanning the
  // link connects without asking for it, and "server" with `server` (a link
  // form) when this device is not on the default service.
  static std::string build(std::string_view id, std::string_view password = {}, std::string_view server = {});
  // The web form of that link: "https://" + web domain + "/" + digits, with
  // the same parameters.
  static std::string buildWeb(std::string_view id, std::string_view password, std::string_view webDomain = kWebDomain,
                              std::string_view server = {});
  // The target a link describes, or none when the link is not for this
  // program or its ID is not valid.
  static std::optional<DeepLinkTarget> parse(std::string_view link, std::string_view webDomain = kWebDomain,
                                             std::string_view legacyWebDomain = kLegacyWebDomain);
  // parse() with this instance's web domains.
  std::optional<DeepLinkTarget> parseLink(std::string_view link) const;

  // Publishes the start link's target, then every later link's. Never fails.
  Task<void> init();
  Stream<DeepLinkTarget>& targets() { return targets_; }
  // Stops listening and closes the target stream.
  void dispose();

 private:
  void publish(const std::string& link);

  std::shared_ptr<rt::DeepLinkSource> source_;
  std::string webDomain_;
  std::string legacyWebDomain_;
  rt::Connection subscription_;
  Stream<DeepLinkTarget> targets_;
  bool initialised_ = false;
  bool disposed_ = false;
};

}  // namespace vx
