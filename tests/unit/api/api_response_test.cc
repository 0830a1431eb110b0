// SPDX-License-Identifier: GPL-3.0-or-later
// How answers of the account service become JSON objects or ApiExceptions.
#include "app/services/account/api_response.h"

#include <gtest/gtest.h>

#include "tests/support/fake_http_transport.h"
#include "tests/unit/api/api_test_fixture.h"

namespace vx::test {
namespace {

// Checks the two steps that turn an HTTP answer into something the client can use: decodeApiBody
// makes a JSON object of whatever the body holds, and apiExceptionFor combines that object with
// the response to describe a failure. The first tests call these steps directly on made-up
// responses. The last one goes through the client, where the status decides whether an answer is
// returned or raised.
TEST(ApiResponse, BodiesDecodeToObjects) {
  struct Case {
    const char* name;
    std::string contentType;
    std::string body;
    Json expected;
  };
  // Non-object JSON is wrapped under data, and text that does not parse is kept under raw, so
  // decoding yields an object in each row. Latin-1 bytes are converted first: e9 becomes c3 a9.
  // The stray ff becomes ef bf bd, the replacement character. In these literals a hex escape
  // swallows every hex digit after it, so the next character must not be one.
  const Case cases[] = {
      {"empty body", "application/json", "", Json::object()},
      {"empty body without content type", "", "", Json::object()},
      {"object", "application/json", R"({"b":1,"a":2})", Json::parse(R"({"b":1,"a":2})")},
      {"array", "application/json", "[1,2]", Json::parse(R"({"data":[1,2]})")},
      {"string", "application/json", "\"hi\"", Json::parse(R"({"data":"hi"})")},
      {"number", "application/json", "42", Json::parse(R"({"data":42})")},
      {"null", "application/json", "null", Json::parse(R"({"data":null})")},
      {"plain text", "text/plain", "Bad Gateway", Json::parse(R"({"raw":"Bad Gateway"})")},
      {"truncated JSON", "application/json", R"({"a":)", Json::parse(R"({"raw":"{\"a\":"})")},
      {"latin-1 charset", "application/json; charset=ISO-8859-1", "{\"n\":\"Jos\xe9\"}",
       Json::parse("{\"n\":\"Jos\xc3\xa9\"}")},
      {"quoted charset, other case", "application/json; Charset=\"latin1\"", "\"\xe0 bient\xf4t\"",
       Json::parse("{\"data\":\"\xc3\xa0 bient\xc3\xb4t\"}")},
      {"latin-1 text that is not JSON", "text/plain;charset=iso-8859-1", "caf\xe9",
       Json::parse("{\"raw\":\"caf\xc3\xa9\"}")},
      {"no charset means UTF-8", "application/json", "{\"n\":\"Jos\xc3\xa9\"}", Json::parse("{\"n\":\"Jos\xc3\xa9\"}")},
      {"unknown charset read as UTF-8", "application/json; charset=x-no-such", "{\"n\":\"\xc3\xa9\"}",
       Json::parse("{\"n\":\"\xc3\xa9\"}")},
      {"invalid UTF-8 replaced", "text/plain", "a\xff", Json::parse("{\"raw\":\"a\xef\xbf\xbd\"}")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json got = decodeApiBody(FakeHttpTransport::raw(200, c.body, c.contentType));
    // Comparing the dumped text compares key order as well as values.
    EXPECT_EQ(got.dump(), c.expected.dump());
  }
}

TEST(ApiResponse, ErrorAnswersNameTheirCodeAndMessage) {
  struct Case {
    const char* name;
    HttpResponse response;
    std::string code;
    std::string message;
  };
  // Code and message fall back separately: a missing or non-text code becomes http_ plus the
  // status, and a missing or non-text message becomes the reason phrase. The body boom is decoded
  // to {"raw":"boom"}, which has neither key, so the message is Internal Server Error.
  const Case cases[] = {
      {"service error object",
       FakeHttpTransport::json(409, {{"code", "contact_exists"}, {"message", "Already in the book"}}, "Conflict"),
       "contact_exists", "Already in the book"},
      {"plain text body", FakeHttpTransport::raw(500, "boom", "text/plain", "Internal Server Error"), "http_500",
       "Internal Server Error"},
      {"non-text code and message", FakeHttpTransport::json(400, {{"code", 7}, {"message", nullptr}}, "Bad Request"),
       "http_400", "Bad Request"},
      {"only a message", FakeHttpTransport::json(403, {{"message", "No"}}, "Forbidden"), "http_403", "No"},
      {"empty body", FakeHttpTransport::raw(404, "", "", "Not Found"), "http_404", "Not Found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ApiException e = apiExceptionFor(c.response, decodeApiBody(c.response));
    EXPECT_EQ(e.status(), c.response.status);
    EXPECT_EQ(e.code(), c.code);
    EXPECT_EQ(e.message(), c.message);
  }
}

TEST(ApiResponse, ExceptionTextNamesStatusCodeAndMessage) {
  EXPECT_STREQ(ApiException(409, "contact_exists", "Already there").what(),
               "ApiException(409, contact_exists, Already there)");
}

// The same rules, seen through the client's operations.
TEST_F(ApiClientTest, StatusesBelow400AreAnswersAndTheRestAreRaised) {
  start();
  // The empty body decodes to an empty object, so a delete succeeds without any content.
  http->script(FakeHttpTransport::raw(204, "", "", "No Content"));
  EXPECT_NO_THROW(finish(api->deleteContact("c-1")));
  // 302 lies below 400 and counts as an answer, even though its text is not JSON.
  http->script(FakeHttpTransport::raw(302, "moved", "text/plain", "Found"));
  EXPECT_NO_THROW(finish(api->totpConfirm("1")));
  http->script(FakeHttpTransport::raw(500, "oops", "text/plain", "Internal Server Error"));
  try {
    finish(api->me());
    // Reached if me() returns normally; without it a call that raised nothing would pass.
    FAIL() << "expected ApiException";
  } catch (const ApiException& e) {
    EXPECT_STREQ(e.what(), "ApiException(500, http_500, Internal Server Error)");
  }
  // No response exists here, so there is no status to report, and the transport's own exception
  // must come through unchanged in type.
  http->scriptError(std::make_exception_ptr(NetworkError("Connection refused")));
  EXPECT_THROW(finish(api->me()), NetworkError);
}

}  // namespace
}  // namespace vx::test
