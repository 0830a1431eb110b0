// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "base/json_read.h"
#include "protocol/signaling/signaling_messages.h"

namespace vx {
namespace {

// Returns a fresh peer on each call, so a test can change its copy, as the case without a platform
// does, and leave the other cases alone.
RemotePeer ann() { return RemotePeer{"123456782", "Ann Lee", "AL", "UEs=", "linux"}; }

// The text is matched character for character against encode(), so a reordered key or an added
// space fails the case. The name is printed on failure to tell the rows apart.
struct EncodeCase {
  const char* name;
  SignalingMessage message;
  const char* text;
};

TEST(SignalingMessageEncode, WritesTypeFirstThenKeysInWireOrderWithOmissions) {
  RegisterMessage reg{"UEs=", std::nullopt, "desk", "Debian 12", "1.0.0", true, "", false};
  RegisterMessage regFull = reg;
  regFull.deviceToken = "tok";
  regFull.acceptsIncoming = false;
  regFull.hardwareId = "hw-1";
  regFull.trusted = true;
  RemotePeer noPlatform = ann();
  noPlatform.platform = "";

  const std::vector<EncodeCase> cases = {
      {"ping is only t", PingMessage{}, R"({"t":"ping"})"},
      {"register without hardware id, null token", reg,
       R"({"t":"register","pubkey":"UEs=","device_token":null,)"
       R"("device":{"name":"desk","platform":"linux","os_version":"Debian 12","app_version":"1.0.0"},)"
       R"("accepts_incoming":true,"trusted":false})"},
      {"register with hardware id and token", regFull,
       R"({"t":"register","pubkey":"UEs=","device_token":"tok",)"
       R"("device":{"name":"desk","platform":"linux","os_version":"Debian 12","app_version":"1.0.0"},)"
       R"("accepts_incoming":false,"hardware_id":"hw-1","trusted":true})"},
      {"presence_sub", PresenceSubMessage{{"123456782", "987654324"}},
       R"({"t":"presence_sub","ids":["123456782","987654324"]})"},
      {"connect",
       ConnectMessage{"r-1",
                      "987654324",
                      ann(),
                      {SessionRight::control, SessionRight::files},
                      ConnectAuth{"session", "Tk9OQ0U=", "UFJPT0Y="}},
       R"({"t":"connect","req":"r-1","host_id":"987654324",)"
       R"("from":{"vx_id":"123456782","name":"Ann Lee","initials":"AL","pubkey":"UEs=","platform":"linux"},)"
       R"("rights":["control","files"],"auth":{"kind":"session","nonce":"Tk9OQ0U=","proof":"UFJPT0Y="}})"},
      {"connect from a peer without platform",
       ConnectMessage{"r-2", "1", noPlatform, {}, ConnectAuth{"trusted", "", ""}},
       R"({"t":"connect","req":"r-2","host_id":"1",)"
       R"("from":{"vx_id":"123456782","name":"Ann Lee","initials":"AL","pubkey":"UEs="},)"
       R"("rights":[],"auth":{"kind":"trusted","nonce":"","proof":""}})"},
      {"refusing answer: reason, empty rights, no host key", AnswerMessage{"r-1", false, {}, "declined", std::nullopt},
       R"({"t":"answer","req":"r-1","accepted":false,"rights":[],"reason":"declined"})"},
      {"lock-out answer with the time left", AnswerMessage{"r-1", false, {}, "locked_out", std::nullopt, 45},
       R"({"t":"answer","req":"r-1","accepted":false,"rights":[],"reason":"locked_out","retry_after":45})"},
      {"accepting answer: null reason and host key",
       AnswerMessage{"r-1", true, {SessionRight::control, SessionRight::record}, std::nullopt, "SEs="},
       R"({"t":"answer","req":"r-1","accepted":true,"rights":["control","record"],"reason":null,"host_pubkey":"SEs="})"},
      {"sdp", SdpMessage{"r-1", "987654324", SdpDescription{"offer", "v=0\r\n"}},
       R"({"t":"sdp","req":"r-1","to":"987654324","desc":{"type":"offer","sdp":"v=0\r\n"}})"},
      {"ice", IceMessage{"r-1", "987654324", IceCandidate{"candidate:1 1 UDP 1 10.0.0.1 5000 typ host", "0", 0}},
       R"({"t":"ice","req":"r-1","to":"987654324","cand":{"candidate":"candidate:1 1 UDP 1 10.0.0.1 5000 typ host","sdpMid":"0","sdpMLineIndex":0}})"},
      {"ice without mid", IceMessage{"r-1", "2", IceCandidate{"c", std::nullopt, 1}},
       R"({"t":"ice","req":"r-1","to":"2","cand":{"candidate":"c","sdpMid":null,"sdpMLineIndex":1}})"},
      {"bye", ByeMessage{"r-1", "2", "ended_by_client"},
       R"({"t":"bye","req":"r-1","to":"2","reason":"ended_by_client"})"},
      {"error", ErrorMessage("rate_limited", "slow down", 30),
       R"({"t":"error","req":null,"code":"rate_limited","message":"slow down","retry_after":30})"},
      {"error without a wait has no retry_after", ErrorMessage("host_offline", "gone", 0, "r-1"),
       R"({"t":"error","req":"r-1","code":"host_offline","message":"gone"})"},
      {"registered writes only its four keys",
       RegisteredMessage{"123456782", "tok", std::nullopt, IceConfig{{Json{{"urls", "stun:s:3478"}}}}, true, true, "x"},
       R"({"t":"registered","vx_id":"123456782","device_token":"tok","expires_at":null,"ice":{"iceServers":[{"urls":"stun:s:3478"}]}})"},
      {"pong", PongMessage{5}, R"({"t":"pong","ts":5})"},
      {"presence with and without last seen",
       PresenceMessage{{PresenceItem{"1", true, DateTime::fromMillis(1767225600000, true)},
                        PresenceItem{"2", false, std::nullopt}}},
       R"({"t":"presence","items":[{"vx_id":"1","online":true,"last_seen":"2026-01-01T00:00:00.000Z"},)"
       R"({"vx_id":"2","online":false,"last_seen":null}]})"},
      {"incoming", IncomingMessage{"r-1", ann(), {SessionRight::files}, ConnectAuth{}, 45},
       R"({"t":"incoming","req":"r-1",)"
       R"("from":{"vx_id":"123456782","name":"Ann Lee","initials":"AL","pubkey":"UEs=","platform":"linux"},)"
       R"("rights":["files"],"auth":{"kind":"session","nonce":"","proof":""},"expires_in":45})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.message.encode(), c.text) << c.name;
  }
}

// For an UnknownMessage the type is read from the t key of the JSON it carries, here "hello"; the
// known messages name their type even when default constructed.
TEST(SignalingMessageEncode, TypeNamesTheFrame) {
  EXPECT_EQ(SignalingMessage(PingMessage{}).type(), "ping");
  EXPECT_EQ(SignalingMessage(PresenceSubMessage{}).type(), "presence_sub");
  EXPECT_EQ(SignalingMessage(ConnectMessage{}).type(), "connect");
  EXPECT_EQ(SignalingMessage(UnknownMessage{Json{{"t", "hello"}}}).type(), "hello");
}

// An empty optional means "keep the old token", not "clear it", so this call can't be used to
// remove a token. The other fields are carried over, as the pubkey check shows.
TEST(RegisterMessage, CopyWithReplacesTheTokenOnlyWhenGiven) {
  RegisterMessage reg;
  reg.pubkey = "UEs=";
  reg.deviceToken = "old";
  EXPECT_EQ(reg.copyWith(std::nullopt), reg);
  RegisterMessage replaced = reg.copyWith("new");
  EXPECT_EQ(replaced.deviceToken, "new");
  EXPECT_EQ(replaced.pubkey, "UEs=");
}

// The expected value is a whole message, so a row checks the chosen message type and the fields
// that the frame doesn't mention, not just the key in its name.
struct DecodeCase {
  const char* name;
  const char* text;
  SignalingMessage expected;
};

TEST(SignalingMessageDecode, AppliesDefaultsForAbsentAndNullKeys) {
  const std::vector<DecodeCase> cases = {
      {"incoming without expires_in, auth and from", R"({"t":"incoming","req":"r"})",
       IncomingMessage{"r", RemotePeer{}, {}, ConnectAuth{"session", "", ""}, 60}},
      {"incoming with nulls everywhere",
       R"({"t":"incoming","req":null,"from":null,"rights":null,"auth":null,"expires_in":null})",
       IncomingMessage{"", RemotePeer{}, {}, ConnectAuth{}, 60}},
      {"incoming with real expiry keeps its integer part", R"({"t":"incoming","expires_in":30.9})",
       IncomingMessage{"", RemotePeer{}, {}, ConnectAuth{}, 30}},
      {"incoming auth without kind is a session proof", R"({"t":"incoming","auth":{"nonce":"N"}})",
       IncomingMessage{"", RemotePeer{}, {}, ConnectAuth{"session", "N", ""}, 60}},
      {"bye without reason is network", R"({"t":"bye","req":"r","to":"1"})", ByeMessage{"r", "1", "network"}},
      {"error without code is internal with null req", R"({"t":"error","message":"m"})",
       ErrorMessage("internal", "m", 0, std::nullopt)},
      {"error with req and retry", R"({"t":"error","req":"r","code":"host_offline","retry_after":2.5})",
       ErrorMessage("host_offline", "", 2, "r")},
      {"rights keep known names in order, drop the rest",
       R"({"t":"answer","req":"r","accepted":true,"rights":["control","fly",42,null,{"a":1},"files"]})",
       AnswerMessage{"r", true, {SessionRight::control, SessionRight::files}, std::nullopt, std::nullopt}},
      {"answer without accepted, reason, host key", R"({"t":"answer","req":"r"})",
       AnswerMessage{"r", false, {}, std::nullopt, std::nullopt}},
      {"a negative or huge wait in an answer is bounded",
       R"({"t":"answer","req":"r","reason":"locked_out","retry_after":-5})",
       AnswerMessage{"r", false, {}, "locked_out", std::nullopt, 0}},
      {"a wait past a day is one day", R"({"t":"answer","req":"r","reason":"locked_out","retry_after":1e12})",
       AnswerMessage{"r", false, {}, "locked_out", std::nullopt, 86400}},
      {"registered: linked only when exactly true, no ice gives no servers",
       R"({"t":"registered","vx_id":"123456782","device_token":"tok","linked":"yes","trusted":1})",
       RegisteredMessage{"123456782", "tok", std::nullopt, IceConfig{}, false, false, ""}},
      {"registered: ice without iceServers, invalid expiry, extra keys ignored",
       R"({"t":"registered","ice":{},"expires_at":"soon","linked":true,"trusted":true,"trusted_reason":"r","extra":[1]})",
       RegisteredMessage{"", "", std::nullopt, IceConfig{}, true, true, "r"}},
      {"registered: servers passed through unchanged, expiry read",
       R"({"t":"registered","expires_at":"2026-01-01T00:00:00Z","ice":{"iceServers":[{"urls":["turn:t"],"username":"u","credential":"c"}]}})",
       RegisteredMessage{"", "", DateTime::fromMillis(1767225600000, true),
                         IceConfig{{Json::parse(R"({"urls":["turn:t"],"username":"u","credential":"c"})")}}, false,
                         false, ""}},
      {"pong without ts", R"({"t":"pong"})", PongMessage{0}},
      {"pong with ts", R"({"t":"pong","ts":1700000000123})", PongMessage{1700000000123}},
      {"presence without items", R"({"t":"presence"})", PresenceMessage{}},
      {"presence item defaults", R"({"t":"presence","items":[{},{"vx_id":"2","online":true,"last_seen":"x"}]})",
       PresenceMessage{{PresenceItem{}, PresenceItem{"2", true, std::nullopt}}}},
      {"sdp without desc", R"({"t":"sdp"})", SdpMessage{}},
      {"ice without cand", R"({"t":"ice","req":"r"})", IceMessage{"r", "", IceCandidate{}}},
      {"ice with real m-line index", R"({"t":"ice","cand":{"candidate":"c","sdpMid":null,"sdpMLineIndex":1.0}})",
       IceMessage{"", "", IceCandidate{"c", std::nullopt, 1}}},
      {"unknown type kept whole", R"({"t":"hello","x":[1,2]})",
       UnknownMessage{Json::parse(R"({"t":"hello","x":[1,2]})")}},
      {"no t is unknown", R"({"x":1})", UnknownMessage{Json::parse(R"({"x":1})")}},
      {"null t is unknown", R"({"t":null})", UnknownMessage{Json::parse(R"({"t":null})")}},
      {"empty t is unknown", R"({"t":""})", UnknownMessage{Json::parse(R"({"t":""})")}},
      {"a type this system only sends is unknown when received", R"({"t":"register","pubkey":5})",
       UnknownMessage{Json::parse(R"({"t":"register","pubkey":5})")}},
      {"type match is exact", R"({"t":"Registered"})", UnknownMessage{Json::parse(R"({"t":"Registered"})")}},
  };
  for (const auto& c : cases) {
    try {
      EXPECT_EQ(SignalingMessage::decode(c.text), c.expected) << c.name;
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.name << ": " << e.what();
    }
  }
}

// Only messages whose fields are all written can come back equal. The registered row therefore
// leaves linked and trusted false and the reason empty: encode() drops these three, so a true flag
// would return as false and break the comparison.
TEST(SignalingMessageDecode, ReceivedMessagesSurviveEncodeThenDecode) {
  // The values are picked to show loss: a time ending in 123 milliseconds, rights in a non-default
  // order, SDP text with line breaks, and a candidate with a mid but no line index.
  const std::vector<SignalingMessage> messages = {
      RegisteredMessage{"123456782", "tok", DateTime::fromMillis(1767225600123, true),
                        IceConfig{{Json{{"urls", "stun:s:3478"}}}}, false, false, ""},
      PongMessage{42},
      PresenceMessage{{PresenceItem{"1", true, DateTime::fromMillis(1767225600000, true)}}},
      IncomingMessage{"r", ann(), {SessionRight::record, SessionRight::control}, ConnectAuth{"trusted", "n", ""}, 12},
      AnswerMessage{"r", true, {SessionRight::audio}, std::nullopt, "SEs="},
      AnswerMessage{"r", false, {}, "busy", std::nullopt},
      SdpMessage{"r", "2", SdpDescription{"answer", "v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\n"}},
      IceMessage{"r", "2", IceCandidate{"candidate:x", "video0", std::nullopt}},
      ByeMessage{"r", "2", "ended_by_host"},
      ErrorMessage("rate_limited", "wait", 9, "r"),
  };
  for (const auto& m : messages) {
    // The encoded frame is printed on failure, which shows whether the value was lost while
    // writing or while reading.
    EXPECT_EQ(SignalingMessage::decode(m.encode()), m) << m.encode();
  }
}

// Broken JSON, a top level that isn't an object and a wrongly typed key all raise the same
// exception type, so a caller needs one handler. Numbers aren't turned into text or the reverse:
// vx_id 123456782 without quotes fails although its digits would make a usable id. An unknown name
// inside rights is dropped, but a rights value that isn't an array fails.
TEST(SignalingMessageDecode, RejectsMalformedFramesAndWronglyTypedKeys) {
  // The invalid UTF-8 row is an ordinary string literal because \xff has to become a single raw
  // byte; in a raw literal it would stay as four characters.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"not JSON", "hello"},
      {"truncated JSON", R"({"t":"pong")"},
      {"invalid UTF-8", "{\"t\":\"bye\",\"reason\":\"\xff\"}"},
      {"array", R"([{"t":"pong"}])"},
      {"number", "42"},
      {"string", R"("pong")"},
      {"null", "null"},
      {"numeric t", R"({"t":42})"},
      {"boolean t", R"({"t":true})"},
      {"object t", R"({"t":{"x":1}})"},
      {"number where a string is expected", R"({"t":"registered","vx_id":123456782})"},
      {"from that is not an object", R"({"t":"incoming","from":"123456782"})"},
      {"auth that is not an object", R"({"t":"incoming","auth":["session"]})"},
      {"desc that is not an object", R"({"t":"sdp","desc":"v=0"})"},
      {"cand that is not an object", R"({"t":"ice","cand":"candidate:1"})"},
      {"ice that is not an object", R"({"t":"registered","ice":[]})"},
      {"iceServers that is not an array", R"({"t":"registered","ice":{"iceServers":{"urls":"x"}}})"},
      {"ICE server that is not an object", R"({"t":"registered","ice":{"iceServers":["stun:x"]}})"},
      {"presence item that is not an object", R"({"t":"presence","items":["123456782"]})"},
      {"presence items that is not an array", R"({"t":"presence","items":{}})"},
      {"presence online as text", R"({"t":"presence","items":[{"online":"yes"}]})"},
      {"expiry that is not text", R"({"t":"registered","expires_at":1767225600})"},
      {"rights that is not an array", R"({"t":"answer","rights":"control"})"},
      {"accepted as text", R"({"t":"answer","accepted":"true"})"},
      {"reason as number", R"({"t":"bye","reason":1})"},
      {"expires_in as text", R"({"t":"incoming","expires_in":"60"})"},
      {"retry_after as text", R"({"t":"error","retry_after":"5"})"},
      {"req as number", R"({"t":"error","req":7})"},
      {"sdpMLineIndex as text", R"({"t":"ice","cand":{"sdpMLineIndex":"0"}})"},
      {"nested peer key wrongly typed", R"({"t":"incoming","from":{"name":false}})"},
      {"ts as text", R"({"t":"pong","ts":"1"})"},
  };
  for (const auto& [name, text] : cases) {
    EXPECT_THROW(SignalingMessage::decode(text), JsonDecodeError) << name;
  }
}

// What the signaling service reads from a device: the device's own messages
// come back equal through their encoding, absent keys take their defaults,
// and a wrongly typed key fails the whole message.
TEST(SignalingMessageDecode, TheServiceReadsWhatDevicesSend) {
  // These types are read through fromJson directly, since SignalingMessage::decode hands back a
  // register frame as an UnknownMessage. Every optional part is filled in, so a key that is
  // written but not read shows up as an inequality.
  RegisterMessage reg{"UEs=", "tok", "desk", "Debian 12", "1.0.0", false, "hw-1", true};
  EXPECT_EQ(RegisterMessage::fromJson(reg.toJson()), reg);
  const ConnectMessage connect{
      "r-1", "987654324", ann(), {SessionRight::control, SessionRight::files}, ConnectAuth{"trusted", "Tk9OQ0U=", ""}};
  EXPECT_EQ(ConnectMessage::fromJson(connect.toJson()), connect);
  const PresenceSubMessage sub{{"123456782", "987654324"}};
  EXPECT_EQ(PresenceSubMessage::fromJson(sub.toJson()), sub);
  EXPECT_EQ(LinkCodeRequestMessage::fromJson(LinkCodeRequestMessage{"r-9"}.toJson()).req, "r-9");

  // An empty object shows the reader's defaults, which differ from those of a newly built message:
  // the platform stays empty here, while a default built one writes "linux". Incoming calls count
  // as accepted unless the device says otherwise, and trust has to be stated.
  const RegisterMessage bare = RegisterMessage::fromJson(Json::object());
  EXPECT_EQ(bare.deviceToken, std::nullopt);
  EXPECT_EQ(bare.platform, "");  // what the device wrote: nothing
  EXPECT_TRUE(bare.acceptsIncoming);
  EXPECT_FALSE(bare.trusted);
  // The rights list mixes a known name, an unknown name and a number. Only control survives, and
  // neither of the other two fails the message.
  const ConnectMessage minimal = ConnectMessage::fromJson(Json{{"req", "r"}, {"rights", {"control", "teleport", 3}}});
  EXPECT_EQ(minimal.auth.kind, "session");
  EXPECT_EQ(minimal.rights, std::vector<SessionRight>{SessionRight::control});  // unknown rights dropped

  using Decode = void (*)(const Json&);
  // Lambdas without captures convert to a plain function pointer, which lets one table hold four
  // readers whose fromJson functions return different types.
  const Decode asRegister = [](const Json& j) { RegisterMessage::fromJson(j); };
  const Decode asConnect = [](const Json& j) { ConnectMessage::fromJson(j); };
  const Decode asSub = [](const Json& j) { PresenceSubMessage::fromJson(j); };
  const Decode asLinkCode = [](const Json& j) { LinkCodeRequestMessage::fromJson(j); };
  // Each object holds just the one bad key, so the exception can't come from anything else; absent
  // keys are already known to be accepted.
  const std::vector<std::tuple<const char*, Decode, Json>> bad = {
      {"register pubkey as number", asRegister, Json{{"pubkey", 5}}},
      {"register device as text", asRegister, Json{{"device", "desk"}}},
      {"register platform as number", asRegister, Json{{"device", {{"platform", 1}}}}},
      {"register accepts_incoming as text", asRegister, Json{{"accepts_incoming", "yes"}}},
      {"connect from as array", asConnect, Json{{"from", Json::array()}}},
      {"connect rights as object", asConnect, Json{{"rights", Json::object()}}},
      {"connect auth kind as number", asConnect, Json{{"auth", {{"kind", 1}}}}},
      {"presence_sub ids holding objects", asSub, Json{{"ids", {Json::object()}}}},
      {"link_code_request req as object", asLinkCode, Json{{"req", Json::object()}}},
  };
  for (const auto& [name, decode, obj] : bad) EXPECT_THROW(decode(obj), JsonDecodeError) << name;
}

// A frame can carry a device token, so the exception text must not repeat its input. The syntax
// error is placed right after the token, where a message quoting the nearby text would expose it.
TEST(SignalingMessageDecode, ErrorTextDoesNotQuoteTheFrame) {
  try {
    SignalingMessage::decode(R"({"device_token":"s3cret-token" oops})");
    // Reached only if the broken text is accepted; without it the test would pass with no check
    // made.
    FAIL() << "expected a decode error";
  } catch (const JsonDecodeError& e) {
    EXPECT_EQ(std::string(e.what()).find("s3cret"), std::string::npos) << e.what();
  }
}

// The wait is added to the text only when it is positive: 30 gives ", retry in 30s", while -1 and
// the default give nothing.
TEST(ErrorMessage, TextFormAndUseAsAnException) {
  EXPECT_STREQ(ErrorMessage("timeout", "signaling timeout").what(), "ErrorMessage(timeout: signaling timeout)");
  EXPECT_EQ(ErrorMessage("rate_limited", "slow down", 30).toString(),
            "ErrorMessage(rate_limited: slow down, retry in 30s)");
  EXPECT_EQ(ErrorMessage("x", "y", -1).toString(), "ErrorMessage(x: y)");
  // Catching by reference to std::exception keeps the full object, so the cast can still reach the
  // code. The ASSERT stops the test before a null pointer would be used.
  try {
    throw ErrorMessage("closed", "connection closed");
  } catch (const std::exception& e) {
    const auto* em = dynamic_cast<const ErrorMessage*>(&e);
    ASSERT_NE(em, nullptr);
    EXPECT_EQ(em->code, "closed");
    EXPECT_STREQ(e.what(), "ErrorMessage(closed: connection closed)");
  }
}

}  // namespace
}  // namespace vx
