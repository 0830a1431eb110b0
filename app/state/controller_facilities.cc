// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/state/controller_facilities.h"

#include <cstdlib>

#include "app/services/account/http/soup_http_transport.h"
#include "app/services/desktop/app_shell_channel.h"
#include "app/services/desktop/input_injector.h"
#include "app/services/desktop/runtime_native_channel.h"
#include "app/services/signaling/net/soup_web_socket_connector.h"
#include "app/services/storage/config_dirs.h"
#include "app/services/webrtc/gst/gst_webrtc_stack.h"

namespace vx {

namespace {

// Builds the controller's real seams: one certificate pin goes to both network transports, and
// both native channels share one messenger. Addresses and the system file path come from
// environment variables, and a variable that is set but empty counts as unset, so an empty
// VEXEL_API_URL still yields kDefaultApiUrl.
std::string fromEnvironment(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : std::string(fallback);
}

}  // namespace

ControllerFacilities ControllerFacilities::defaults(std::weak_ptr<rt::Messenger> messenger) {
  ControllerFacilities f;
  // Must exist before the two transports below, which receive this same object; a separate pin for
  // either would no longer follow changes made through this field.
  f.certificatePin = std::make_shared<CertificatePin>();
  f.webSocketConnector = std::make_shared<SoupWebSocketConnector>(f.certificatePin);
  f.signalingUrl = fromEnvironment("VEXEL_SIGNALING_URL", kDefaultSignalingUrl);
  f.http = std::make_shared<SoupHttpTransport>(f.certificatePin);
  f.apiBaseUrl = fromEnvironment("VEXEL_API_URL", kDefaultApiUrl);
  // The messenger is copied, not moved, because the next channel needs it too.
  f.inputChannel = std::make_shared<RuntimeNativeChannel>(messenger, InputInjector::kChannelName);
  f.appChannel = std::make_shared<RuntimeNativeChannel>(messenger, AppShellChannel::kChannelName);
  f.webrtc = std::make_shared<webrtc::gst::GstWebRtcStack>();
  f.notify = std::make_shared<NotifyChannel>();
  f.provisioningConfigBase = ConfigDirs::configBaseWithoutFallback();
  f.systemConfigPath = fromEnvironment("VEXEL_SYSTEM_CONFIG", kSystemConfigPath);
  return f;
}

}  // namespace vx
