// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/server_flags.h"

#include "server/redis/redis_connection.h"

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "server/config_file.h"
#include "server/redis/redis_connection.h"

namespace vx::server {

namespace {

// Turns the command line into a checked ServerConfig. parse() seeds plain variables from the
// defaults of ServerConfig, lets GLib overwrite those whose flags were given, takes ownership of
// the strings GLib allocated, and then checks the values and copies them into the result.
// Structured values go through the parsers for listen addresses, STUN and TURN. A bad value ends
// in std::invalid_argument, so a caller gets a whole configuration or none. Some checks read
// fields set by earlier steps: --redis looks at the PostgreSQL URL, and the TURN secret looks at
// the finished list of ICE servers.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Checks for digits and length before converting, so std::stoi can neither overflow nor accept a
// sign, a space or trailing text. "99999" passes that first test and fails the range test after
// it; "0" is accepted and means any free port.
int parsePort(const std::string& text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
    throw std::invalid_argument("invalid port: " + text);
  int port = std::stoi(text);
  if (port > 65535) throw std::invalid_argument("invalid port: " + text);
  return port;
}

// Hands the value back so that a check and an assignment fit in one expression. Zero is refused
// like a negative number, and the flag's name goes into the message.
int positive(int value, const char* flag) {
  if (value <= 0) throw std::invalid_argument(std::string(flag) + " must be a positive number");
  return value;
}

// Frees a null-terminated GLib string array together with its strings; g_free alone would leak the
// strings.
struct StrvDeleter {
  void operator()(gchar** v) const { g_strfreev(v); }
};
using Strv = std::unique_ptr<gchar*, StrvDeleter>;

// Strings allocated by GLib go back through g_free, not through delete, which std::unique_ptr
// would use by default.
struct GFreeDeleter {
  void operator()(gchar* p) const { g_free(p); }
};
using GStr = std::unique_ptr<gchar, GFreeDeleter>;

}  // namespace

// Splits the text into locals first and assigns the two outputs only after the checks, so a
// refused address leaves the caller's host and port as they were.
void ServerFlags::parseListen(const std::string& text, std::string& host, int& port) {
  std::string h;
  std::string p;
  if (startsWith(text, "[")) {
    auto close = text.find("]:");
    if (close == std::string::npos) throw std::invalid_argument("invalid listen address: " + text);
    // For "[::1]:7700" close is 4: three characters from index 1 give "::1", and the port starts
    // at index 6, past the "]:".
    h = text.substr(1, close - 1);
    p = text.substr(close + 2);
  } else {
    // The last colon separates the port. An unbracketed "::1:7700" therefore leaves "::1" as host,
    // which the colon test below refuses, because an IPv6 address without brackets cannot be told
    // from one with a port.
    auto colon = text.rfind(':');
    if (colon == std::string::npos) throw std::invalid_argument("invalid listen address (host:port): " + text);
    h = text.substr(0, colon);
    p = text.substr(colon + 1);
    if (h.find(':') != std::string::npos) throw std::invalid_argument("write IPv6 hosts in brackets: " + text);
  }
  // Reached with an empty host for ":7700" and also for "[]:7700"; both listen on loopback only,
  // not on all interfaces.
  if (h.empty()) h = "127.0.0.1";
  // Only literal addresses pass. A name such as "localhost" is refused here, and nothing is looked
  // up.
  if (!g_hostname_is_ip_address(h.c_str())) throw std::invalid_argument("listen host must be an IP address: " + h);
  port = parsePort(p);
  host = h;
}

IceServerEntry ServerFlags::parseStun(const std::string& text) {
  // The length of the matching prefix doubles as the test result: 0 means that neither scheme
  // matched.
  const std::size_t scheme = startsWith(text, "stuns:") ? 6 : startsWith(text, "stun:") ? 5 : 0;
  // A bare "stun:" has the same length as its scheme and so names no host. An "@" is refused
  // because the entry returned below carries no credentials.
  if (scheme == 0 || text.size() == scheme || text.find('@') != std::string::npos)
    throw std::invalid_argument("a STUN server is written stun:HOST[:PORT]: " + text);
  return IceServerEntry{text, {}, {}};
}

IceServerEntry ServerFlags::parseTurn(const std::string& text) {
  IceServerEntry e;
  std::string url = text;
  // Credentials end at the "@" that starts the URL, so a password may
  // itself hold "@" or ":".
  for (const char* scheme : {"@turn:", "@turns:"}) {
    // The last match is taken. In "bob:p@ss:1@turn:relay:3478" it lies at index 10, so the
    // credentials are "bob:p@ss:1" and the URL is "turn:relay:3478"; the first colon then splits
    // off "bob", leaving "p@ss:1" as password.
    auto at = text.rfind(scheme);
    if (at == std::string::npos) continue;
    const std::string creds = text.substr(0, at);
    url = text.substr(at + 1);
    auto colon = creds.find(':');
    // An empty user is refused, while an empty password passes. parse() takes a TURN entry without
    // a username for one that gets time-limited credentials, so an empty user must not get through
    // here.
    if (colon == std::string::npos || colon == 0)
      throw std::invalid_argument("TURN credentials are written USER:PASSWORD@turn:HOST[:PORT]");
    e.username = creds.substr(0, colon);
    e.credential = creds.substr(colon + 1);
    break;
  }
  // Tests what is left after the credentials: "bob:pw@turn:" fails for want of a host, and
  // "bob:pw@relay" fails because no "@turn:" was found and the whole text does not start with a
  // scheme.
  const std::size_t scheme = startsWith(url, "turns:") ? 6 : startsWith(url, "turn:") ? 5 : 0;
  if (scheme == 0 || url.size() == scheme)
    throw std::invalid_argument("a TURN server is written [USER:PASSWORD@]turn:HOST[:PORT]");
  e.url = url;
  return e;
}

ServerConfig ServerFlags::parse(int& argc, char**& argv) {
  ServerConfig config;
  // A pointer still null after parsing means that the flag was not given, which the checks below
  // tell apart from a flag given with an empty value.
  gchar* listen = nullptr;
  gchar* db = nullptr;
  gchar* cert = nullptr;
  gchar* key = nullptr;
  gchar** stun = nullptr;
  gchar** turn = nullptr;
  // GLib writes only to the variables of flags it meets, so these starting values are what an
  // absent flag leaves in place. They are plain ints because G_OPTION_ARG_INT stores through an
  // int pointer.
  int connectRate = config.limits.connectsPerMinute;
  int hostRate = config.limits.requestsPerHostPerMinute;
  int messageRate = config.limits.messagesPerSecond;
  // Fields are brought to the unit of their flag here and back again below: 60,000 ms becomes 60
  // seconds, and further down 2,592,000 s becomes 30 days and 4,320 hours become 180 days.
  int idleSeconds = static_cast<int>(config.limits.idleTimeout.count() / 1000);
  int accessTtl = static_cast<int>(config.accounts.accessTokenTtl.count());
  int refreshDays = static_cast<int>(config.accounts.refreshTokenTtl.count() / 86400);
  int authFailures = config.accounts.failuresPerAccount;
  int registerRate = config.accounts.registrationsPerAddressPerHour;
  int retentionDays = static_cast<int>(config.limits.deviceRetention.count() / 24);
  int deviceRate = config.limits.newDevicesPerAddressPerHour;
  int networkThreads = config.networkThreads;
  int addressConnections = static_cast<int>(config.connections.perAddress);
  int addressConnectionRate = config.connections.ratePerAddressPerMinute;
  int maxConnections = static_cast<int>(config.connections.total);
  int historyRecords = static_cast<int>(config.accounts.maxSessionRecords);
  int pageItems = static_cast<int>(config.accounts.maxPageItems);
  int writeRate = config.accounts.writesPerAccountPerMinute;
  gchar* core = nullptr;
  gchar* turnSecret = nullptr;
  gchar* postgres = nullptr;
  gchar* redis = nullptr;
  gchar* turnSecretFile = nullptr;
  int turnTtl = static_cast<int>(config.turnCredentialTtl.count());
  gchar* configFile = nullptr;  // read before parsing (ConfigFile::expand)
  gboolean version = FALSE;

  // The table holds addresses of the locals above, so those must stay in scope until parsing is
  // done. Both ConfigFile::expand and GLib work from it, and its last entry with a null name marks
  // the end. The defaults named in the help texts are written out by hand, so a changed default in
  // ServerConfig needs its text changed too.
  const GOptionEntry entries[] = {
      {"listen", 'l', 0, G_OPTION_ARG_STRING, &listen,
       "Address to listen on, HOST:PORT or [IPV6]:PORT (default 127.0.0.1:7700; port 0 picks a free port)", "ADDR"},
      {"db", 'd', 0, G_OPTION_ARG_FILENAME, &db, "SQLite database file, created when missing (default vexel-server.db)",
       "PATH"},
      {"postgres", 0, 0, G_OPTION_ARG_STRING, &postgres,
       "PostgreSQL database for accounts, devices, tokens and trust, shared by several nodes "
       "(postgresql://USER@HOST:PORT/DB; default: the SQLite file of --db)",
       "URL"},
      {"redis", 0, 0, G_OPTION_ARG_STRING, &redis,
       "Redis server through which several nodes share who is online where, presence, session requests, "
       "rate limits and relays (redis://[:PASSWORD@]HOST[:PORT][/DB]; needs --postgres; default: one node)",
       "URL"},
      {"tls-cert", 0, 0, G_OPTION_ARG_FILENAME, &cert, "PEM certificate (chain) for HTTPS/WSS; needs --tls-key",
       "FILE"},
      {"tls-key", 0, 0, G_OPTION_ARG_FILENAME, &key, "PEM private key of --tls-cert", "FILE"},
      {"stun", 0, 0, G_OPTION_ARG_STRING_ARRAY, &stun,
       "STUN server handed to devices, stun:HOST[:PORT] (repeatable; default none)", "URL"},
      {"turn", 0, 0, G_OPTION_ARG_STRING_ARRAY, &turn,
       "TURN server handed to devices, [USER:PASSWORD@]turn:HOST[:PORT][?transport=udp|tcp] (repeatable)", "URL"},
      {"turn-secret", 0, 0, G_OPTION_ARG_STRING, &turnSecret,
       "Shared secret of the TURN relay (coturn use-auth-secret): --turn URLs without USER:PASSWORD@ get "
       "time-limited credentials per device",
       "SECRET"},
      {"turn-secret-file", 0, 0, G_OPTION_ARG_FILENAME, &turnSecretFile,
       "Reads the TURN shared secret from FILE (first line), keeping it out of the process list", "FILE"},
      {"turn-ttl", 0, 0, G_OPTION_ARG_INT, &turnTtl,
       "Seconds time-limited TURN credentials stay valid; renewed after three quarters (default 86400)", "SECONDS"},
      {"connect-rate", 0, 0, G_OPTION_ARG_INT, &connectRate,
       "Session requests one device may send per minute (default 20)", "N"},
      {"host-rate", 0, 0, G_OPTION_ARG_INT, &hostRate,
       "Session requests one device may receive per minute (default 30)", "N"},
      {"message-rate", 0, 0, G_OPTION_ARG_INT, &messageRate,
       "Frames per second one connection may send, with a burst of twice that (default 50)", "N"},
      {"idle-timeout", 0, 0, G_OPTION_ARG_INT, &idleSeconds,
       "Seconds without any frame (devices ping every 20) before a connection is closed (default 60)", "SECONDS"},
      {"access-token-ttl", 0, 0, G_OPTION_ARG_INT, &accessTtl,
       "Seconds an access token of the account service stays valid (default 900)", "SECONDS"},
      {"refresh-token-ttl", 0, 0, G_OPTION_ARG_INT, &refreshDays,
       "Days a refresh token stays valid unless used (default 30)", "DAYS"},
      {"auth-failures", 0, 0, G_OPTION_ARG_INT, &authFailures,
       "Failed sign-in, code or password attempts per account per 15 minutes before 429 (default 10; "
       "an IP address gets five times as many)",
       "N"},
      {"register-rate", 0, 0, G_OPTION_ARG_INT, &registerRate,
       "Accounts one IP address may register per hour (default 20)", "N"},
      {"device-rate", 0, 0, G_OPTION_ARG_INT, &deviceRate,
       "New devices one IP address (IPv6: one /64) may register per hour (default 60)", "N"},
      {"device-retention", 0, 0, G_OPTION_ARG_INT, &retentionDays,
       "Days after which a device that has not come back is removed and its ID retired (default 180)", "DAYS"},
      {"address-connections", 0, 0, G_OPTION_ARG_INT, &addressConnections,
       "Open TCP connections one IP address (IPv6: one /64) may hold; more are closed at accept (default 320)", "N"},
      {"address-connection-rate", 0, 0, G_OPTION_ARG_INT, &addressConnectionRate,
       "New TCP connections one IP address (IPv6: one /64) may open per minute, all at once or spread "
       "(default 240)",
       "N"},
      {"max-connections", 0, 0, G_OPTION_ARG_INT, &maxConnections,
       "Open TCP connections of the whole server; the last eighth only for addresses holding fewer than 4 "
       "(default 0: the open-file limit less 96)",
       "N"},
      {"history-records", 0, 0, G_OPTION_ARG_INT, &historyRecords,
       "Session records one account keeps; past it the oldest are dropped (default 1000)", "N"},
      {"page-items", 0, 0, G_OPTION_ARG_INT, &pageItems,
       "Items one GET /contacts or /sessions answers at most; more follow with next_offset (default 1000)", "N"},
      {"write-rate", 0, 0, G_OPTION_ARG_INT, &writeRate,
       "Changes to contacts, session records and access lists one account may make per minute (default 120)", "N"},
      {"network-threads", 0, 0, G_OPTION_ARG_INT, &networkThreads,
       "Threads for sockets, HTTP, WebSocket framing and TLS (default 1; the services use one more)", "N"},
      {"core", 0, 0, G_OPTION_ARG_STRING, &core,
       "Network core: beast (default), or soup when built with VX_SERVER_SOUP_CORE (for comparison)", "NAME"},
      {ConfigFile::kFlag, 0, 0, G_OPTION_ARG_FILENAME, &configFile,
       "Read flags from FILE, one KEY = VALUE per line with the flags' names as keys; flags given here win", "FILE"},
      {"version", 0, 0, G_OPTION_ARG_NONE, &version, "Print the version and exit", nullptr},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
  };

  // A plain pointer with no owner: each way out from here on has to free it.
  GOptionContext* ctx = g_option_context_new("- Vexel signaling and account service");
  g_option_context_set_summary(ctx,
                               "Serves the signaling WebSocket /v1/ws and the REST routes under /v1.\n"
                               "SIGINT or SIGTERM stops the server cleanly.");
  g_option_context_add_main_entries(ctx, entries, nullptr);
  GError* error = nullptr;
  // The configuration files' flags first, then the command line's.
  std::vector<std::string> expanded;
  // Expanding may throw, for instance on an unreadable file, and the context would then leak. The
  // bare throw passes the same exception on.
  try {
    expanded = ConfigFile::expand(argc, argv, entries);
  } catch (...) {
    g_option_context_free(ctx);
    throw;
  }
  // One slot more than there are arguments, zeroed by g_new0, gives the terminating null that GLib
  // needs: three arguments take four slots.
  Strv args(g_new0(gchar*, expanded.size() + 1));
  for (std::size_t i = 0; i < expanded.size(); ++i) args.get()[i] = g_strdup(expanded[i].c_str());
  // GLib removes the options it consumes from the array and frees their strings, so the array must
  // not have another owner during the call. What remains is taken back right after it.
  gchar** left = args.release();
  const gboolean ok = g_option_context_parse_strv(ctx, &left, &error);
  args.reset(left);
  g_option_context_free(ctx);
  // From here on each throw and the final return free the strings GLib allocated. configS is held
  // for that purpose alone, since the file was already read during expansion.
  GStr listenS(listen), dbS(db), certS(cert), keyS(key), coreS(core), turnSecretS(turnSecret),
      turnSecretFileS(turnSecretFile), postgresS(postgres), redisS(redis), configS(configFile);
  Strv stunV(stun), turnV(turn);
  if (!ok) {
    // The text is copied before g_clear_error frees the message it comes from.
    std::string msg = error ? error->message : "invalid arguments";
    g_clear_error(&error);
    throw std::invalid_argument(msg);
  }
  // left[0] is the program's name, so left[1] would be the first argument that is no option.
  // Testing left[0] first keeps an empty array from being read past its terminator.
  if (left[0] && left[1]) throw std::invalid_argument(std::string("unexpected argument: ") + left[1]);
  // Comes before the value checks, so --version answers even beside a flag value that would be
  // refused below.
  if (version) {
    std::printf("vexel-server %s\n", VX_APP_VERSION);
    std::exit(0);
  }

  if (listenS) parseListen(listenS.get(), config.listenHost, config.listenPort);
  if (dbS) config.dbPath = dbS.get();
  // An empty URL is refused rather than taken as absent, since an empty postgresUrl would mean the
  // SQLite file. The clash with --db goes by the flag's presence, even if it names the default
  // path.
  if (postgresS) {
    config.postgresUrl = postgresS.get();
    if (config.postgresUrl.empty()) throw std::invalid_argument("--postgres needs a URL");
    if (dbS) throw std::invalid_argument("--db and --postgres exclude each other");
  }
  // Has to follow the --postgres block, whose result it tests. The parsed address is discarded;
  // parsing it here makes a malformed URL fail at start.
  if (redisS) {
    config.redisUrl = redisS.get();
    RedisAddress::parse(config.redisUrl);  // throws std::invalid_argument
    // Accounts and devices must be the same on every node.
    if (config.postgresUrl.empty()) throw std::invalid_argument("--redis needs --postgres (shared by every node)");
  }
  if (certS) config.tlsCertPath = certS.get();
  if (keyS) config.tlsKeyPath = keyS.get();
  // Unequal emptiness means that exactly one of the two is set; both or neither pass.
  if (config.tlsCertPath.empty() != config.tlsKeyPath.empty())
    throw std::invalid_argument("--tls-cert and --tls-key go together");
  // STUN entries come first and TURN entries after them, each in the order given, however the
  // flags were mixed on the command line. Devices are sent the list in this order.
  if (stunV)
    for (gchar** s = stunV.get(); *s; ++s) config.iceServers.push_back(parseStun(*s));
  if (turnV)
    for (gchar** s = turnV.get(); *s; ++s) config.iceServers.push_back(parseTurn(*s));
  // Ranges are checked on the final values, so a number from a configuration file meets the same
  // test as one from the command line.
  config.limits.connectsPerMinute = positive(connectRate, "--connect-rate");
  config.limits.requestsPerHostPerMinute = positive(hostRate, "--host-rate");
  config.limits.messagesPerSecond = positive(messageRate, "--message-rate");
  config.limits.idleTimeout = std::chrono::seconds(positive(idleSeconds, "--idle-timeout"));
  config.accounts.accessTokenTtl = std::chrono::seconds(positive(accessTtl, "--access-token-ttl"));
  config.accounts.refreshTokenTtl = std::chrono::hours(24) * positive(refreshDays, "--refresh-token-ttl");
  config.accounts.failuresPerAccount = positive(authFailures, "--auth-failures");
  // Has no flag of its own: it follows --auth-failures at five times the value, so 10 gives 50 and
  // 20 gives 100.
  config.accounts.failuresPerAddress = config.accounts.failuresPerAccount * 5;
  config.accounts.registrationsPerAddressPerHour = positive(registerRate, "--register-rate");
  config.limits.deviceRetention = std::chrono::hours(24) * positive(retentionDays, "--device-retention");
  config.limits.newDevicesPerAddressPerHour = positive(deviceRate, "--device-rate");
  config.networkThreads = positive(networkThreads, "--network-threads");
  // The sign is checked before the cast; a negative int turned into std::size_t would become an
  // enormous limit.
  config.connections.perAddress = static_cast<std::size_t>(positive(addressConnections, "--address-connections"));
  config.connections.ratePerAddressPerMinute = positive(addressConnectionRate, "--address-connection-rate");
  // Zero is allowed here, unlike for the other numbers, because it stands for a total derived from
  // the descriptor limit.
  if (maxConnections < 0) throw std::invalid_argument("--max-connections must be 0 or a positive number");
  config.connections.total = static_cast<std::size_t>(maxConnections);
  config.accounts.maxSessionRecords = static_cast<std::size_t>(positive(historyRecords, "--history-records"));
  config.accounts.maxPageItems = static_cast<std::size_t>(positive(pageItems, "--page-items"));
  config.accounts.writesPerAccountPerMinute = positive(writeRate, "--write-rate");
  config.turnCredentialTtl = std::chrono::seconds(positive(turnTtl, "--turn-ttl"));
  if (turnSecretS && turnSecretFileS)
    throw std::invalid_argument("--turn-secret and --turn-secret-file exclude each other");
  if (turnSecretS) config.turnSecret = turnSecretS.get();
  if (turnSecretFileS) {
    gchar* text = nullptr;
    // GLib allocates the text only on success, so there is nothing to free when this throws.
    if (!g_file_get_contents(turnSecretFileS.get(), &text, nullptr, nullptr))
      throw std::invalid_argument(std::string("cannot read --turn-secret-file ") + turnSecretFileS.get());
    std::string secret(text);
    g_free(text);
    // Keeps the first line without its ending: "abc\r\n" gives "abc". Without a line break the
    // search returns npos and the whole text is kept; a file that starts with a line break gives
    // an empty secret, refused below.
    config.turnSecret = secret.substr(0, secret.find_first_of("\r\n"));
  }
  // Goes by the flags and not by the value, so that an empty secret is reported instead of passing
  // for no secret at all.
  if (turnSecretS || turnSecretFileS) {
    if (config.turnSecret.empty()) throw std::invalid_argument("the TURN secret is empty");
    bool anyTimeLimited = false;
    // The prefix "turn" covers "turn:" and "turns:" but no STUN URL. With only bob:pw@turn:a the
    // secret would have no use and is refused; adding a plain turn:b makes it pass. The list must
    // be complete by now.
    for (const auto& e : config.iceServers) anyTimeLimited |= e.url.rfind("turn", 0) == 0 && e.username.empty();
    if (!anyTimeLimited) throw std::invalid_argument("--turn-secret needs a --turn URL without USER:PASSWORD@");
  }
  // Only the name is checked here, not whether the build contains that core.
  if (coreS) {
    config.core = coreS.get();
    if (config.core != "beast" && config.core != "soup") throw std::invalid_argument("--core is beast or soup");
  }

  return config;
}

}  // namespace vx::server
