// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/desktop/deep_links.h"

#include <glib.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "app/models/server_address.h"
#include "base/log.h"
#include "protocol/vx_ids.h"

namespace vx {

namespace {

constexpr std::string_view kSchemes[] = {"vexel", "tolvane"};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (g_ascii_tolower(a[i]) != g_ascii_tolower(b[i])) return false;
  }
  return true;
}

// Empty segments are skipped, so leading, doubled and trailing slashes do not matter: "/a//b/"
// gives "a" and "b".
std::vector<std::string> segments(std::string_view path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) out.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

struct UriDeleter {
  void operator()(GUri* u) const { g_uri_unref(u); }
};
struct HashDeleter {
  void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};

}  // namespace

DeepLinks::DeepLinks(std::shared_ptr<rt::DeepLinkSource> source, std::string webDomain, std::string legacyWebDomain)
    : source_(std::move(source)), webDomain_(std::move(webDomain)), legacyWebDomain_(std::move(legacyWebDomain)) {}

DeepLinks::~DeepLinks() { dispose(); }

namespace {

std::string escaped(std::string_view text, const char* allowed) {
  std::unique_ptr<char, decltype(&g_free)> out(g_uri_escape_string(std::string(text).c_str(), allowed, false), &g_free);
  return out.get();
}

// "?pw=...&server=..." with the parameters that are not empty.
std::string linkQuery(std::string_view password, std::string_view server) {
  std::string query;
  if (!password.empty()) query += "?pw=" + escaped(password, nullptr);
  if (!server.empty()) query += (query.empty() ? "?server=" : "&server=") + escaped(server, ":");
  return query;
}

}  // namespace

std::string DeepLinks::build(std::string_view id, std::string_view password, std::string_view server) {
  return "vexel://" + VxIds::normalize(id) + linkQuery(password, server);
}

std::string DeepLinks::buildWeb(std::string_view id, std::string_view password, std::string_view webDomain,
                                std::string_view server) {
  return "https://" + std::string(webDomain) + "/" + VxIds::normalize(id) + linkQuery(password, server);
}

std::optional<DeepLinkTarget> DeepLinks::parse(std::string_view link, std::string_view webDomain,
                                               std::string_view legacyWebDomain) {
  std::string text(link);
  // The query stays encoded so that each parameter is decoded on its own.
  std::unique_ptr<GUri, UriDeleter> uri(g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED_QUERY, nullptr));
  if (!uri) return std::nullopt;
  std::string_view scheme = g_uri_get_scheme(uri.get()) ? g_uri_get_scheme(uri.get()) : "";
  std::string_view host = g_uri_get_host(uri.get()) ? g_uri_get_host(uri.get()) : "";
  std::string_view path = g_uri_get_path(uri.get()) ? g_uri_get_path(uri.get()) : "";
  auto parts = segments(path);

  std::string candidate;
  bool appScheme = false;
  for (auto s : kSchemes) appScheme = appScheme || equalsIgnoringCase(scheme, s);
  if (appScheme) {
    if (!host.empty()) {
      candidate = host;
    } else if (!parts.empty()) {
      candidate = parts.front();
    }
    if (candidate.empty() && !path.empty()) candidate = path;
  } else if ((equalsIgnoringCase(host, webDomain) || equalsIgnoringCase(host, legacyWebDomain)) && !parts.empty()) {
    candidate = parts.back();
  } else {
    return std::nullopt;
  }

  std::string id = VxIds::normalize(candidate);
  if (!VxIds::isValid(id)) return std::nullopt;

  DeepLinkTarget target{id, std::nullopt, false};
  if (const char* query = g_uri_get_query(uri.get())) {
    std::unique_ptr<GHashTable, HashDeleter> params(g_uri_parse_params(query, -1, "&", G_URI_PARAMS_NONE, nullptr));
    if (params) {
      if (auto* pw = static_cast<const char*>(g_hash_table_lookup(params.get(), "pw"))) target.password = pw;
      auto* flag = static_cast<const char*>(g_hash_table_lookup(params.get(), "link"));
      target.link = flag && std::string_view(flag) == "1";
      auto* server = static_cast<const char*>(g_hash_table_lookup(params.get(), "server"));
      if (server && serverFromLinkForm(server)) {
        target.server = server;
        for (char& c : *target.server) c = g_ascii_tolower(c);
      }
    }
  }
  return target;
}

std::optional<DeepLinkTarget> DeepLinks::parseLink(std::string_view link) const {
  return parse(link, webDomain_, legacyWebDomain_);
}

void DeepLinks::publish(const std::string& link) {
  if (auto target = parseLink(link)) targets_.emit(*target);
}

Task<void> DeepLinks::init() {
  if (initialised_ || disposed_) co_return;
  // Set before any work, so a failed attempt is not repeated by a later call.
  initialised_ = true;
  try {
    if (!source_) throw std::runtime_error("no deep-link facility");
    if (auto initial = source_->initialLink()) publish(*initial);
    // Publishing the start link may have led to dispose(), which acts only once and would not
    // reset a subscription made after it.
    if (disposed_) co_return;
    subscription_ =
        source_->listen([this](const std::string& link) { publish(link); },
                        [](const std::string& error) { log(LogLevel::kWarning, "deep link error: " + error); });
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("deep links unavailable: ") + e.what());
  }
  co_return;
}

void DeepLinks::dispose() {
  if (disposed_) return;
  disposed_ = true;
  // The callback captures this, so listening ends before the stream it emits to is closed.
  subscription_.reset();
  targets_.close();
}

}  // namespace vx
