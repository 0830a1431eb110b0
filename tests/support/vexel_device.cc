// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/vexel_device.h"

#include <glib.h>

#include "tests/support/server_process.h"

namespace vx::test {

// Runs the program as a child process whose home and XDG folders lie in a temporary directory, and
// exchanges files with it there. presetSettings() and preferences() work on the same file, so
// settings go in before start() and stored values can be read at any time. The destructor stops
// the child before the members, the home directory among them, are destroyed.
VexelDevice::~VexelDevice() { stop(); }

void VexelDevice::presetSettings(const Json& settings) {
  // Starts from what is already stored, so other preferences survive; the settings record itself
  // is replaced whole.
  Json prefs = preferences();
  // Records are JSON text inside a JSON string: {"locale":"en"} is stored as
  // "{\"locale\":\"en\"}". preference() undoes this second layer.
  prefs["vx.settings"] = settings.dump();
  home_.write("data/vexel/preferences.json", prefs.dump(), 0600);
}

void VexelDevice::provision(const Json& content) { home_.write("config/vexel/provision.json", content.dump(), 0600); }

bool VexelDevice::start(const ServerProcess& server, const std::string& display, const std::vector<std::string>& args,
                        const std::vector<std::pair<std::string, std::string>>& env) {
  std::vector<std::string> argv{std::string(VX_BIN_DIR) + "/vexel"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::pair<std::string, std::string>> vars{{"HOME", home_.path()},
                                                        {"XDG_CONFIG_HOME", home_.file("config")},
                                                        {"XDG_DATA_HOME", home_.file("data")},
                                                        {"XDG_CACHE_HOME", home_.file("cache")},
                                                        {"DISPLAY", display},
                                                        {"XDG_SESSION_TYPE", "x11"},
                                                        {"VEXEL_SIGNALING_URL", server.signalingUrl()},
                                                        {"VEXEL_API_URL", server.baseUrl() + "/v1"}};
  vars.insert(vars.end(), env.begin(), env.end());
  return process_.start(argv, vars);
}

void VexelDevice::stop() {
  if (process_.running()) process_.stop();
}

Json VexelDevice::preferences() const {
  gchar* text = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(dataFile().c_str(), &text, &length, nullptr)) return Json::object();
  std::string body(text, length);
  g_free(text);
  // With exceptions turned off, malformed text gives a discarded value, which is not an object and
  // so becomes {}.
  Json parsed = Json::parse(body, nullptr, false);
  return parsed.is_object() ? parsed : Json::object();
}

std::optional<Json> VexelDevice::preference(const std::string& key) const {
  Json prefs = preferences();
  // A record that is not a string counts as absent too.
  if (!prefs.contains(key) || !prefs[key].is_string()) return std::nullopt;
  Json parsed = Json::parse(prefs[key].get<std::string>(), nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

}  // namespace vx::test
