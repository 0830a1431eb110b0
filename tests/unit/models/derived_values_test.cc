// SPDX-License-Identifier: GPL-3.0-or-later
// Values derived from records: key text, permission state, request validity.
#include <gtest/gtest.h>

#include <glib.h>

#include <cstring>

#include "app/models/device_key_pair.h"
#include "app/models/incoming_request.h"
#include "app/models/permission_status.h"
#include "base/virtual_scheduler.h"

namespace vx {
namespace {

TEST(DeviceKeyPair, PublicKeyBase64IsPaddedStandardBase64) {
  DeviceKeyPair keys;
  for (std::size_t i = 0; i < 32; ++i) {
    // The cast wraps after 0xFF: the bytes run from 0xF0 to 0xFF, then from 0x00 to 0x0F.
    keys.publicKey[i] = static_cast<std::uint8_t>(0xF0 + i);  // bytes that need '+' and '/'
    keys.privateKey[i] = 0x11;
  }
  const std::string text = keys.publicKeyBase64();
  // 32 bytes are ten groups of three plus two bytes, so eleven groups of four characters with a
  // single padding sign.
  EXPECT_EQ(text.size(), 44u);
  EXPECT_EQ(text.back(), '=');
  // Bytes F3 F4 F5 split into the six-bit values 60, 63, 19 and 53. The 63 becomes '/', where the
  // URL variant of the alphabet would give '_'.
  EXPECT_EQ(text.substr(0, 8), "8PHy8/T1");
  gsize len = 0;
  guchar* back = g_base64_decode(text.c_str(), &len);
  // Must hold before the memcmp below, which reads 32 bytes from the decoded buffer.
  ASSERT_EQ(len, 32u);
  EXPECT_EQ(std::memcmp(back, keys.publicKey.data(), 32), 0);
  g_free(back);
  EXPECT_EQ(DeviceKeyPair{}.publicKeyBase64(), "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=");
}

// One missing permission is enough to report true, but before the first query the answer stays
// false whatever the two flags say.
TEST(PermissionStatus, MissingOnlyOnceQueriedAndNotBothGranted) {
  struct Case {
    bool capture, accessibility, queried, missing;
  };
  const Case cases[] = {
      {false, false, false, false},  // initial value: nothing known yet
      {false, true, false, false},  {false, false, true, true}, {true, false, true, true},
      {false, true, true, true},    {true, true, true, false},
  };
  for (const Case& c : cases) {
    const PermissionStatus p{c.capture, c.accessibility, c.queried};
    EXPECT_EQ(p.missing(), c.missing) << c.capture << c.accessibility << c.queried;
  }
  EXPECT_EQ(PermissionStatus{}, (PermissionStatus{false, false, false}));
}

// Takes the receipt time from DateTime::now, so a ScopedVirtualScheduler has to exist first for
// the later clock steps to count against it.
IncomingRequest requestExpiringIn(std::int64_t seconds) {
  IncomingRequest r;
  r.message.expiresIn = seconds;
  r.receivedAt = DateTime::now();
  return r;
}

TEST(IncomingRequest, SecondsLeftCountsWholeElapsedSecondsAndStopsAtZero) {
  ScopedVirtualScheduler sched;
  const IncomingRequest r = requestExpiringIn(60);
  struct Step {
    std::chrono::milliseconds advance;
    std::int64_t left;
  };
  // The advances add up: 999 ms is still zero whole seconds, 1500 ms is one, 59000 ms leaves 1,
  // and 60000 ms leaves 0. The final step to 75000 ms would give -15 without the lower bound.
  const Step steps[] = {{std::chrono::milliseconds(0), 60},   {std::chrono::milliseconds(999), 60},
                        {std::chrono::milliseconds(501), 59}, {std::chrono::milliseconds(57500), 1},
                        {std::chrono::milliseconds(1000), 0}, {std::chrono::milliseconds(15000), 0}};
  std::int64_t total = 0;
  for (const Step& s : steps) {
    sched->advance(s.advance);
    total += s.advance.count();
    EXPECT_EQ(r.secondsLeft(), s.left) << "after " << total << " ms";
  }
}

TEST(IncomingRequest, SecondsLeftStaysWithinTheGivenValidity) {
  ScopedVirtualScheduler sched;
  const IncomingRequest r = requestExpiringIn(60);
  // A wall clock set back does not extend the request.
  sched->setWallMicros(r.receivedAt.micros() - 3600LL * 1000000);
  // The clock now reads an hour before receipt, so the elapsed time is -3600 seconds. Subtracting
  // it unbounded would give 3660.
  EXPECT_EQ(r.secondsLeft(), 60);
  // Validity values straight from the network, at the extremes.
  for (auto [validity, left] :
       {std::pair<std::int64_t, std::int64_t>{0, 0}, {-30, 0}, {INT64_MIN, 0}, {INT64_MAX, INT64_MAX - 5}}) {
    const IncomingRequest e = requestExpiringIn(validity);
    // Five seconds have passed. INT64_MIN minus 5 would overflow, so a validity that is not
    // positive has to give 0 without relying on that subtraction, while INT64_MAX simply loses 5.
    EXPECT_EQ(e.secondsLeftAt(e.receivedAt.plusMicros(5000000)), left) << validity;
  }
}

}  // namespace
}  // namespace vx
