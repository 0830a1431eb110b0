// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/account/api_response.h"

#include <libsoup/soup.h>

#include <memory>
#include <optional>

#include "base/json_read.h"
#include "base/json_write.h"

namespace vx {

namespace {

// The charset parameter of a Content-Type value, parsed by libsoup's header
// rules (quoting, case of the parameter name).
std::optional<std::string> charsetOf(const std::string& contentType) {
  std::unique_ptr<SoupMessageHeaders, decltype(&soup_message_headers_unref)> headers(
      soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE), &soup_message_headers_unref);
  soup_message_headers_replace(headers.get(), "Content-Type", contentType.c_str());
  GHashTable* params = nullptr;
  const char* mediaType = soup_message_headers_get_content_type(headers.get(), &params);
  std::unique_ptr<GHashTable, decltype(&g_hash_table_destroy)> owned(params, &g_hash_table_destroy);
  if (!mediaType || !params) return std::nullopt;
  const auto* charset = static_cast<const char*>(g_hash_table_lookup(params, "charset"));
  if (!charset || !*charset) return std::nullopt;
  return std::string(charset);
}

bool isUtf8Name(const std::string& charset) {
  return g_ascii_strcasecmp(charset.c_str(), "utf-8") == 0 || g_ascii_strcasecmp(charset.c_str(), "utf8") == 0;
}

}  // namespace

std::string responseText(const HttpResponse& response) {
  std::optional<std::string> charset;
  if (auto contentType = response.header("Content-Type")) charset = charsetOf(*contentType);
  if (!charset || isUtf8Name(*charset) || response.body.empty()) {
    return validUtf8(response.body);
  }
  gsize written = 0;
  GError* error = nullptr;
  // A body that the named character set cannot decode (or a name iconv does
  // not know) is read as UTF-8 instead, bad bytes replaced.
  gchar* converted = g_convert(response.body.data(), static_cast<gssize>(response.body.size()), "UTF-8",
                               charset->c_str(), nullptr, &written, &error);
  if (!converted) {
    g_clear_error(&error);
    return validUtf8(response.body);
  }
  std::string text(converted, written);
  g_free(converted);
  return validUtf8(text);
}

Json decodeApiBody(const HttpResponse& response) {
  std::string text = responseText(response);
  if (text.empty()) return Json::object();
  // Lists (an address book, a history) may be long, but nothing the service
  // sends nests deeply: text beyond that is treated like text that is not JSON.
  static const JsonLimits kServiceAnswer{32, 4096, 1'000'000};
  Json wrapped = Json::object();
  try {
    Json parsed = parseJson(text, kServiceAnswer);
    if (parsed.is_object()) return parsed;
    wrapped["data"] = std::move(parsed);
  } catch (const JsonDecodeError&) {
    wrapped["raw"] = std::move(text);
  }
  return wrapped;
}

ApiException apiExceptionFor(const HttpResponse& response, const Json& body) {
  auto text = [&](const char* key) -> std::optional<std::string> {
    auto it = body.find(key);
    if (it != body.end() && it->is_string()) return it->get<std::string>();
    return std::nullopt;
  };
  return ApiException(response.status, text("code").value_or("http_" + std::to_string(response.status)),
                      text("message").value_or(response.reasonPhrase));
}

}  // namespace vx
