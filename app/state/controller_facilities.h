// SPDX-License-Identifier: GPL-3.0-or-later
// ControllerFacilities: every seam the application controller works through,
// gathered in one value so that the program passes the real ones and tests
// pass fakes (two controllers in one process are two devices). defaults()
// fills each seam with the real implementation; nothing in it reads the disk
// or the network until the controller starts. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/services/account/http/http_transport.h"
#include "app/services/desktop/clipboard.h"
#include "app/services/desktop/native_channel.h"
#include "app/services/desktop/notify_channel.h"
#include "app/services/files/file_transfer_service.h"
#include "app/services/identity/device_detector.h"
#include "app/services/signaling/net/web_socket_connector.h"
#include "app/services/signaling/signaling_client.h"
#include "app/services/storage/local_store.h"
#include "app/services/webrtc/webrtc_stack.h"
#include "base/certificate_pin.h"
#include "runtime/deep_link_source.h"
#include "runtime/messenger.h"
#include "runtime/window_manager.h"

namespace vx {

struct ControllerFacilities {
  // Compiled defaults, overridden by VEXEL_SIGNALING_URL and VEXEL_API_URL;
  // the system file, the provisioning file and the settings come first
  // (ServerAddress).
  static constexpr const char* kDefaultSignalingUrl = "wss://signal.vexel.app/v1/ws";
  static constexpr const char* kDefaultApiUrl = "https://api.vexel.app/v1";
  static constexpr const char* kSystemConfigPath = "/etc/vexel/vexel.conf";

  LocalStore::Deps storeDeps;
  std::shared_ptr<WebSocketConnector> webSocketConnector;
  std::string signalingUrl;
  SignalingClient::JitterSource signalingJitter;  // empty: random
  std::shared_ptr<HttpTransport> http;
  std::string apiBaseUrl;  // ends in "/v1"
  // The server's certificate pin, shared with the real transports; null:
  // the controller keeps one of its own that nothing consults.
  std::shared_ptr<CertificatePin> certificatePin;
  // The administrator's file naming the server for every user of the
  // machine; none: there is none.
  std::optional<std::string> systemConfigPath;
  std::shared_ptr<NativeChannel> inputChannel;         // "com.vexel/input"
  std::shared_ptr<NativeChannel> appChannel;           // "com.vexel/app"
  std::shared_ptr<rt::WindowManager> windowManager;    // null: no window
  std::shared_ptr<rt::DeepLinkSource> deepLinkSource;  // null: no deep links
  std::shared_ptr<webrtc::WebRtcStack> webrtc;
  std::shared_ptr<Clipboard> clipboard;  // null: sessions do not share the clipboard
  std::shared_ptr<NotifyChannel> notify;
  // The configuration base the provisioning file is looked for under; none:
  // there is no provisioning file.
  std::optional<std::string> provisioningConfigBase;
  // Where received files land; none: the user's download and documents folders.
  std::optional<FileTransferService::Directories> fileDirectories;
  // Where device detection reads the OS description and network interfaces.
  DeviceFilePaths devicePaths;
  // The two web domains deep links accept.
  std::string webDomain = "vexel.app";
  std::string legacyWebDomain = "tolvane.app";

  // The real seams: libsoup WebSocket and HTTP sharing one certificate pin,
  // GStreamer WebRTC, the native channels over `messenger` (answering "no
  // handler" without one), the user's configuration directory, the system
  // file /etc/vexel/vexel.conf (VEXEL_SYSTEM_CONFIG names another). Window, deep-link source and
  // clipboard come from the platform and are set by the caller.
  static ControllerFacilities defaults(std::weak_ptr<rt::Messenger> messenger = {});
};

}  // namespace vx
