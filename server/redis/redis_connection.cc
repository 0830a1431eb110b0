// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/redis/redis_connection.h"

#include <glib.h>
#include <hiredis/hiredis.h>

#include <charconv>
#include <stdexcept>

#include "base/log.h"
#include "base/scheduler.h"
#include "server/store_error.h"

namespace vx::server {

namespace {

// A GSource that watches a hiredis connection's socket. hiredis tells it
// which directions to watch; its cleanup (when hiredis frees the context,
// possibly while handling a write) clears `ac`, so the read that may follow
// in the same dispatch never touches a freed context.
struct RedisSource {
  // Must stay the first member: GLib allocates and hands back a GSource pointer, which is cast to
  // RedisSource and back.
  GSource base;
  redisAsyncContext* ac;
  gpointer tag;
  int events;
};

// Keeps the full set of wanted directions, since GLib replaces the mask as a whole: with read and
// write set, removing write leaves read. After cleanup there is no tag, and just the field
// changes.
void watch(void* data, int add, int remove) {
  auto* s = static_cast<RedisSource*>(data);
  s->events = (s->events | add) & ~remove;
  if (s->tag) g_source_modify_unix_fd(&s->base, s->tag, static_cast<GIOCondition>(s->events));
}
void addRead(void* d) { watch(d, G_IO_IN, 0); }
void delRead(void* d) { watch(d, 0, G_IO_IN); }
void addWrite(void* d) { watch(d, G_IO_OUT, 0); }
void delWrite(void* d) { watch(d, 0, G_IO_OUT); }
void cleanup(void* d) {
  auto* s = static_cast<RedisSource*>(d);
  s->ac = nullptr;
  if (s->tag) g_source_remove_unix_fd(&s->base, s->tag);
  s->tag = nullptr;
}

// Errors and hang-ups go to both handlers, so hiredis notices a dead socket whichever direction it
// was waiting for. The context is checked again before the read because the write may have freed
// it.
gboolean dispatchSource(GSource* base, GSourceFunc, gpointer) {
  auto* s = reinterpret_cast<RedisSource*>(base);
  if (!s->tag) return G_SOURCE_CONTINUE;
  const GIOCondition cond = g_source_query_unix_fd(base, s->tag);
  if (s->ac && (cond & (G_IO_OUT | G_IO_ERR | G_IO_HUP))) redisAsyncHandleWrite(s->ac);
  if (s->ac && (cond & (G_IO_IN | G_IO_ERR | G_IO_HUP))) redisAsyncHandleRead(s->ac);
  return G_SOURCE_CONTINUE;
}

GSourceFuncs sourceFuncs = {nullptr, nullptr, dispatchSource, nullptr, nullptr, nullptr};

// The source joins the default main context. The reference from g_source_new passes to the caller,
// who must both destroy and unref it. This has to happen before the first command, as hiredis asks
// for write events through these hooks.
GSource* attach(redisAsyncContext* ac) {
  auto* s = reinterpret_cast<RedisSource*>(g_source_new(&sourceFuncs, sizeof(RedisSource)));
  s->ac = ac;
  s->events = 0;
  s->tag = g_source_add_unix_fd(&s->base, ac->c.fd, static_cast<GIOCondition>(0));
  ac->ev.data = s;
  ac->ev.addRead = addRead;
  ac->ev.delRead = delRead;
  ac->ev.addWrite = addWrite;
  ac->ev.delWrite = delWrite;
  ac->ev.cleanup = cleanup;
  g_source_attach(&s->base, nullptr);
  return &s->base;
}

// Returns nothing when a reply breaks a limit, and one bad element rejects the whole array. Arrays
// may nest once: the outer one has depth 0, an array inside it depth 1, and a further one at depth
// 2 is refused.
std::optional<RedisReply> convert(const redisReply* r, int depth) {
  RedisReply out;
  switch (r->type) {
    case REDIS_REPLY_NIL:
      return out;
    case REDIS_REPLY_INTEGER:
      out.kind = RedisReply::kInteger;
      out.integer = r->integer;
      return out;
    case REDIS_REPLY_STRING:
    case REDIS_REPLY_STATUS:
    case REDIS_REPLY_ERROR:
      if (r->len > RedisConnection::kMaxString) return std::nullopt;
      out.kind = r->type == REDIS_REPLY_ERROR ? RedisReply::kError : RedisReply::kString;
      out.text.assign(r->str, r->len);
      return out;
    case REDIS_REPLY_ARRAY:
      if (depth >= 2 || r->elements > RedisConnection::kMaxElements) return std::nullopt;
      out.kind = RedisReply::kArray;
      out.elements.reserve(r->elements);
      for (std::size_t i = 0; i < r->elements; ++i) {
        auto e = convert(r->element[i], depth + 1);
        if (!e) return std::nullopt;
        out.elements.push_back(std::move(*e));
      }
      return out;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<RedisReply> readRedisReply(const void* reply) {
  return convert(static_cast<const redisReply*>(reply), 0);
}

// Cuts the URL from the outside in: credentials, then database number, then host and port. The
// last '@' ends the credentials and the first ':' splits them, so a password may contain both
// characters: u:a:b@c before the final '@' gives user u and password a:b@c. Anything malformed
// throws std::invalid_argument.
RedisAddress RedisAddress::parse(const std::string& url) {
  const std::string scheme = "redis://";
  if (url.rfind(scheme, 0) != 0) throw std::invalid_argument("a Redis URL starts with redis://");
  std::string rest = url.substr(scheme.size());
  RedisAddress a;
  if (auto at = rest.rfind('@'); at != std::string::npos) {
    const std::string credentials = rest.substr(0, at);
    rest = rest.substr(at + 1);
    const auto colon = credentials.find(':');
    if (colon == std::string::npos) throw std::invalid_argument("Redis credentials are USER:PASSWORD or :PASSWORD");
    a.user = credentials.substr(0, colon);
    a.password = credentials.substr(colon + 1);
  }
  if (auto slash = rest.find('/'); slash != std::string::npos) {
    const std::string db = rest.substr(slash + 1);
    rest = rest.substr(0, slash);
    if (!db.empty()) {
      auto [p, ec] = std::from_chars(db.data(), db.data() + db.size(), a.db);
      // from_chars stops at the first character that is not a digit, so the end must be checked as
      // well, or "2x" would pass as 2.
      if (ec != std::errc() || p != db.data() + db.size() || a.db < 0)
        throw std::invalid_argument("bad Redis database number");
    }
  }
  std::string port;
  // An IPv6 host contains colons itself; the brackets show where it ends and the port begins.
  if (!rest.empty() && rest.front() == '[') {
    const auto close = rest.find(']');
    if (close == std::string::npos) throw std::invalid_argument("bad Redis host");
    a.host = rest.substr(1, close - 1);
    if (close + 1 < rest.size()) {
      if (rest[close + 1] != ':') throw std::invalid_argument("bad Redis host");
      port = rest.substr(close + 2);
    }
  } else if (auto colon = rest.rfind(':'); colon != std::string::npos) {
    a.host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
  } else {
    a.host = rest;
  }
  if (a.host.empty()) throw std::invalid_argument("a Redis URL needs a host");
  // Without a port in the URL, the default of RedisAddress stays.
  if (!port.empty()) {
    auto [p, ec] = std::from_chars(port.data(), port.data() + port.size(), a.port);
    if (ec != std::errc() || p != port.data() + port.size() || a.port < 1 || a.port > 65535)
      throw std::invalid_argument("bad Redis port");
  }
  return a;
}

// AUTH comes first, because a server that requires a password refuses SELECT before it. Database 0
// is where a new connection starts and needs no command.
std::vector<std::vector<std::string>> RedisAddress::handshake() const {
  std::vector<std::vector<std::string>> out;
  if (!password.empty()) {
    if (user.empty()) {
      out.push_back({"AUTH", password});
    } else {
      out.push_back({"AUTH", user, password});
    }
  }
  if (db != 0) out.push_back({"SELECT", std::to_string(db)});
  return out;
}

// One per command, allocated on the heap and carried by hiredis as privdata; onReply takes it back
// and deletes it.
struct RedisConnection::Pending {
  Completer<RedisReply> done;
};

// Connecting goes on in the background, and just errors known at once are thrown here. The
// handshake is queued before the caller can send anything, so it reaches the server ahead of other
// commands.
RedisConnection::RedisConnection(const RedisAddress& address, std::function<void(const std::string&)> lost)
    : lost_(std::move(lost)) {
  ac_ = redisAsyncConnect(address.host.c_str(), address.port);
  if (!ac_) throw StoreError("redis: out of memory");
  if (ac_->err) {
    const std::string why = ac_->errstr;
    redisAsyncFree(ac_);
    ac_ = nullptr;
    throw StoreError("redis: " + why);
  }
  ac_->data = this;
  redisAsyncSetDisconnectCallback(ac_, &RedisConnection::onDisconnect);
  source_ = attach(ac_);
  for (auto& argv : address.handshake()) send(std::move(argv));
}

// data is cleared before the free, because redisAsyncFree runs the outstanding callbacks and they
// must not reach this object. The source goes last, since the cleanup hook called by that free
// still uses it. The destroyed flag silences a lost notice that is already posted.
RedisConnection::~RedisConnection() {
  *destroyed_ = true;
  if (ac_) {
    redisAsyncContext* ac = std::exchange(ac_, nullptr);
    ac->data = nullptr;
    redisAsyncFree(ac);  // pending commands fail with BrokenPromise or "lost"
  }
  if (source_) {
    g_source_destroy(source_);
    g_source_unref(source_);
  }
}

// Passes explicit lengths, so arguments may contain zero bytes. hiredis formats the command into
// its own buffer during the call, so argv need not live longer. On false the callback was not
// registered, and the caller still owns privdata.
bool RedisConnection::issue(const std::vector<std::string>& argv, redisCallbackFn* fn, void* privdata) {
  if (!ac_) return false;
  std::vector<const char*> parts;
  std::vector<size_t> lengths;
  parts.reserve(argv.size());
  lengths.reserve(argv.size());
  for (const auto& a : argv) {
    parts.push_back(a.data());
    lengths.push_back(a.size());
  }
  if (redisAsyncCommandArgv(ac_, fn, privdata, static_cast<int>(argv.size()), parts.data(), lengths.data()) != REDIS_OK)
    return false;
  // Subscriptions are not timed: onMessage removes no entry, so theirs would stay at the front and
  // look like a missing reply.
  if (fn != &RedisConnection::onMessage) sentAtMicros_.push_back(g_get_monotonic_time());
  return true;
}

Task<RedisReply> RedisConnection::command(std::vector<std::string> argv) {
  auto* pending = new Pending;
  // Copied before the command is issued, because Pending belongs to onReply from then on. An error
  // reply from Redis arrives as a normal result of kind kError; a lost connection makes the future
  // fail.
  Completer<RedisReply> done = pending->done;
  if (!issue(argv, &RedisConnection::onReply, pending)) {
    delete pending;
    throw StoreError("redis: not connected");
  }
  auto future = done.future();
  co_return co_await future;
}

// For commands whose result nobody awaits: an error reply is logged, and a command that cannot be
// issued is dropped without notice.
void RedisConnection::send(std::vector<std::string> argv) {
  auto* pending = new Pending;
  pending->done.whenComplete([done = pending->done] {
    if (const RedisReply* r = done.peek(); r && r->kind == RedisReply::kError) log("redis: " + r->text);
  });
  if (!issue(argv, &RedisConnection::onReply, pending)) delete pending;
}

// Takes ownership of Pending, so it is deleted on each path. hiredis passes a null reply when the
// connection ends. An oversized reply fails its own command and leaves the connection open.
void RedisConnection::onReply(redisAsyncContext* ac, void* reply, void* privdata) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(privdata));
  if (auto* self = static_cast<RedisConnection*>(ac->data); self && !self->sentAtMicros_.empty())
    self->sentAtMicros_.pop_front();
  if (!reply) {
    pending->done.fail(StoreError("redis: connection lost"));
    return;
  }
  auto r = readRedisReply(reply);
  if (!r) {
    pending->done.fail(StoreError("redis: reply out of bounds"));
    return;
  }
  pending->done.complete(std::move(*r));
}

void RedisConnection::subscribe(const std::string& channel, std::function<void(const std::string&)> handler) {
  // hiredis keeps the raw pointer for as long as the subscription lasts; the separate allocation
  // keeps it valid when the vector grows.
  subscriptions_.push_back(std::make_unique<std::function<void(const std::string&)>>(std::move(handler)));
  issue({"SUBSCRIBE", channel}, &RedisConnection::onMessage, subscriptions_.back().get());
}

void RedisConnection::onMessage(redisAsyncContext*, void* reply, void* privdata) {
  // ["message", channel, payload]; the subscription's confirmation and the
  // end of the connection (no reply) are not messages.
  const auto* r = static_cast<const redisReply*>(reply);
  if (!r || r->type != REDIS_REPLY_ARRAY || r->elements != 3) return;
  const redisReply* kind = r->element[0];
  const redisReply* payload = r->element[2];
  // The confirmation of SUBSCRIBE is an array of three as well, so the first element has to tell
  // them apart.
  if (kind->type != REDIS_REPLY_STRING || std::string(kind->str, kind->len) != "message") return;
  if (payload->type != REDIS_REPLY_STRING || payload->len > kMaxString) return;
  (*static_cast<std::function<void(const std::string&)>*>(privdata))(std::string(payload->str, payload->len));
}

void RedisConnection::onDisconnect(const redisAsyncContext* ac, int status) {
  auto* self = static_cast<RedisConnection*>(ac->data);
  if (!self) return;    // our own destructor freed it
  // It also keeps fail() from freeing the context a second time.
  self->ac_ = nullptr;  // hiredis frees the context after this returns
  self->fail(status == REDIS_OK ? "closed" : (ac->errstr[0] ? ac->errstr : "connection lost"));
}

// Reached from onDisconnect, where ac_ is already cleared, and from checkTimeout, where the
// connection is still open and is ended here.
void RedisConnection::fail(const std::string& why) {
  if (ac_) {
    // Ends the connection; onDisconnect comes back here without it.
    redisAsyncContext* ac = std::exchange(ac_, nullptr);
    ac->data = nullptr;
    redisAsyncFree(ac);
  }
  sentAtMicros_.clear();
  if (!lost_) return;
  // Told from the loop, never from inside hiredis.
  std::weak_ptr<bool> gone = destroyed_;
  // The exchange empties lost_, so the callback is posted at most once. The posted task holds a
  // weak reference to the flag, so it does nothing if the connection is destroyed before the loop
  // gets to it.
  currentScheduler()->post([gone, lost = std::exchange(lost_, {}), why] {
    if (auto d = gone.lock(); d && !*d) lost(why);
  });
}

// Checks when called and looks at the oldest command alone: replies come in order, so if the front
// is not overdue, no later one is.
void RedisConnection::checkTimeout() {
  if (!ac_ || sentAtMicros_.empty()) return;
  const std::int64_t overdue = std::chrono::duration_cast<std::chrono::microseconds>(kReplyTimeout).count();
  if (g_get_monotonic_time() - sentAtMicros_.front() > overdue)
    fail("no reply within " + std::to_string(kReplyTimeout.count()) + " s");
}

}  // namespace vx::server
