// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/url_scheme_registration.h"

#include <gio/gio.h>
#include <glib/gstdio.h>

#include <memory>

namespace {

constexpr const char* kSchemes[] = {"vexel", "tolvane"};
constexpr char kEntryGroup[] = "Desktop Entry";
constexpr char kDefaultsGroup[] = "Default Applications";

struct KeyFileDeleter {
  void operator()(GKeyFile* k) const { g_key_file_unref(k); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileDeleter>;

// A missing file reads as empty text, which differs from the text to be written, so
// WriteIfChanged() goes on to create it.
std::string ReadFile(const std::string& path) {
  gchar* text = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &text, &length, nullptr)) return "";
  std::string out(text, length);
  g_free(text);
  return out;
}

// Replaces the file through a temporary one when its text changes.
bool WriteIfChanged(const std::string& path, const std::string& text, std::string* error) {
  if (ReadFile(path) == text) return true;
  g_autofree gchar* dir = g_path_get_dirname(path.c_str());
  // A directory that cannot be created shows up as the error of the write below.
  g_mkdir_with_parents(dir, 0755);
  GError* e = nullptr;
  if (g_file_set_contents(path.c_str(), text.c_str(), static_cast<gssize>(text.size()), &e)) return true;
  *error = e ? e->message : "write failed";
  g_clear_error(&e);
  return false;
}

std::string EntryText(const std::string& executable) {
  KeyFile entry(g_key_file_new());
  g_key_file_set_string(entry.get(), kEntryGroup, "Type", "Application");
  g_key_file_set_string(entry.get(), kEntryGroup, "Name", "Vexel");
  g_key_file_set_string(entry.get(), kEntryGroup, "Comment", "Opens Vexel links");
  // The %u stays outside the quotes, since the launcher replaces it with the link. Setting the
  // string escapes backslashes once more, so the file holds two for each one that
  // DesktopExecQuote() adds.
  g_key_file_set_string(entry.get(), kEntryGroup, "Exec", (DesktopExecQuote(executable) + " %u").c_str());
  g_key_file_set_string(entry.get(), kEntryGroup, "Icon", "vexel");
  g_key_file_set_boolean(entry.get(), kEntryGroup, "Terminal", FALSE);
  // Only a link handler: the menus show the installed entry, if any.
  g_key_file_set_boolean(entry.get(), kEntryGroup, "NoDisplay", TRUE);
  // Has to name the same schemes as kSchemes: one added there needs its x-scheme-handler type
  // here.
  g_key_file_set_string(entry.get(), kEntryGroup, "MimeType", "x-scheme-handler/vexel;x-scheme-handler/tolvane;");
  gsize length = 0;
  g_autofree gchar* text = g_key_file_to_data(entry.get(), &length, nullptr);
  return std::string(text, length);
}

}  // namespace

// Inside the double quotes four characters keep a special meaning and get a backslash: /opt/a b$c
// becomes "/opt/a b\$c".
std::string DesktopExecQuote(const std::string& path) {
  static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
  if (path.find_first_of(reserved) == std::string::npos) return path;
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::vector<std::string> RegisterUrlSchemes(const UrlSchemeSetup& setup) {
  std::vector<std::string> schemes;
  for (const char* scheme : kSchemes) {
    // Without a handler_of callback, a scheme counts as unhandled.
    std::string handler = setup.handler_of ? setup.handler_of(scheme) : "";
    if (handler.empty() || handler == kUrlHandlerDesktopId) schemes.push_back(scheme);
  }
  if (schemes.empty() || setup.executable.empty()) return {};

  std::string error;
  g_autofree gchar* entry_path =
      g_build_filename(setup.data_dir.c_str(), "applications", kUrlHandlerDesktopId, nullptr);
  if (!WriteIfChanged(entry_path, EntryText(setup.executable), &error)) {
    g_warning("link handler entry: %s", error.c_str());
    return {};
  }

  g_autofree gchar* list_path = g_build_filename(setup.config_dir.c_str(), "mimeapps.list", nullptr);
  KeyFile list(g_key_file_new());
  // A missing file leaves the list empty, and one with just these defaults is created. Comments
  // are loaded because the whole file is written back, and they would be lost otherwise.
  g_key_file_load_from_file(list.get(), list_path, G_KEY_FILE_KEEP_COMMENTS, nullptr);
  for (const auto& scheme : schemes) {
    std::string key = "x-scheme-handler/" + scheme;
    g_key_file_set_string(list.get(), kDefaultsGroup, key.c_str(), kUrlHandlerDesktopId);
  }
  gsize length = 0;
  g_autofree gchar* text = g_key_file_to_data(list.get(), &length, nullptr);
  if (!WriteIfChanged(list_path, std::string(text, length), &error)) {
    g_warning("link handler defaults: %s", error.c_str());
    return {};
  }
  return schemes;
}

void RegisterUrlSchemesForThisUser() {
  // When the link cannot be read, the executable stays empty and RegisterUrlSchemes() returns
  // before it writes anything.
  g_autofree gchar* executable = g_file_read_link("/proc/self/exe", nullptr);
  UrlSchemeSetup setup;
  setup.data_dir = g_get_user_data_dir();
  setup.config_dir = g_get_user_config_dir();
  setup.executable = executable ? executable : "";
  setup.handler_of = [](const std::string& scheme) -> std::string {
    GAppInfo* info = g_app_info_get_default_for_uri_scheme(scheme.c_str());
    if (!info) return "";
    const char* id = g_app_info_get_id(info);
    // Copied, because the ID belongs to info, which is released below.
    std::string out = id ? id : "";
    g_object_unref(info);
    return out;
  };
  RegisterUrlSchemes(setup);
}
