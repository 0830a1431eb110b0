// SPDX-License-Identifier: GPL-3.0-or-later
// Admission at accept: per address key (an IPv6 /64 as one), a bound on open
// connections and on their rate, a server-wide budget whose last places go
// to addresses holding few, and places given back with the ticket.
#include "server/net/admission.h"

#include <gtest/gtest.h>

#include <vector>

#include "server/address_key.h"

namespace vx::server {
namespace {

using Clock = Admission::Clock;
using Refusal = Admission::Refusal;

// Builds an admission from four plain numbers, so each test can set the one bound it is about low
// and leave the others too high to interfere.
std::shared_ptr<Admission> make(std::size_t perAddress, int ratePerMinute, std::size_t total, std::size_t reserve) {
  ConnectionLimits c;
  c.perAddress = perAddress;
  c.ratePerAddressPerMinute = ratePerMinute;
  c.total = total;
  c.reserve = reserve;
  return Admission::create(AdmissionLimits::from(c, 0));
}

// At most 3 open connections per key, while the rate of 1000 and the total of 100 stay out of
// reach. Every call is given the same t0, so the result does not depend on how fast the test runs.
TEST(Admission, OneSlash64HoldsItsBoundAndPlacesComeBackWithTheTicket) {
  auto admission = make(3, 1000, 100, 1);
  const auto t0 = Clock::now();
  std::vector<Admission::Ticket> held;
  // Written by each admit call, with kNone on success, so a check always reads the outcome of the
  // latest call.
  Refusal why = Refusal::kNone;
  for (const char* address : {"[2001:db8:1:2::1]:1", "[2001:db8:1:2::ffff]:2", "[2001:db8:1:2:aa::1]:3"}) {
    held.push_back(admission->admit(addressKey(address), &why, t0));
    EXPECT_EQ(why, Refusal::kNone) << address;
  }
  // The returned ticket is not kept. Here the call is refused; where a call succeeds, as for the
  // next /64 below, the place is given back as soon as the statement ends.
  admission->admit(addressKey("[2001:db8:1:2::99]:4"), &why, t0);
  EXPECT_EQ(why, Refusal::kAddressFull);
  admission->admit(addressKey("[2001:db8:1:3::1]:4"), &why, t0);
  EXPECT_EQ(why, Refusal::kNone) << "the next /64 is another address";
  EXPECT_EQ(admission->open(), 3u) << "a refused or dropped ticket holds nothing";
  // Destroying the third ticket is what frees its place: the /64 goes from 3 to 2, and the address
  // refused before now fits.
  held.pop_back();
  EXPECT_EQ(admission->openFrom("2001:db8:1:2::/64"), 2u);
  admission->admit(addressKey("[2001:db8:1:2::99]:4"), &why, t0);
  EXPECT_EQ(why, Refusal::kNone);
  // Only the kAddressFull answer counts as refused; tickets that were granted and then dropped do
  // not.
  EXPECT_EQ(admission->refused(), 1u);
}

// Tickets are dropped at once, so open connections never build up and only the rate can refuse.
// Time is passed in, which lets the test step 10 s ahead without waiting.
TEST(Admission, TheRateAllowsABurstThenItsPace) {
  auto admission = make(1000, 6, 100, 1);  // a burst of 6, then one every 10 s
  const auto t0 = Clock::now();
  Refusal why = Refusal::kNone;
  for (int i = 0; i < 6; ++i) {
    admission->admit("198.51.100.1", &why, t0);
    EXPECT_EQ(why, Refusal::kNone) << i;
  }
  admission->admit("198.51.100.1", &why, t0);
  EXPECT_EQ(why, Refusal::kAddressRate);
  admission->admit("198.51.100.2", &why, t0);
  EXPECT_EQ(why, Refusal::kNone);
  admission->admit("198.51.100.1", &why, t0 + std::chrono::seconds(10));
  EXPECT_EQ(why, Refusal::kNone);
  // The attempt at 10 s used the one place earned since t0. One second later only a tenth of the
  // next is earned, so this is refused.
  admission->admit("198.51.100.1", &why, t0 + std::chrono::seconds(11));
  EXPECT_EQ(why, Refusal::kAddressRate);
}

// With a total of 10 and a reserve of 3, a single address can take 10 - 3 = 7 places. The
// per-address bound of 1000 plays no part, which is why the refusal is kServerFull and not
// kAddressFull.
TEST(Admission, TheLastPlacesAreForAddressesHoldingFew) {
  auto admission = make(1000, 1000, 10, 3);
  const auto t0 = Clock::now();
  Refusal why = Refusal::kNone;
  std::vector<Admission::Ticket> held;
  for (int i = 0; i < 8; ++i) held.push_back(admission->admit("203.0.113.7", &why, t0));
  // The eighth call was refused, so held has 8 entries but only 7 count as open, and why still
  // shows that last call.
  EXPECT_EQ(admission->open(), 7u) << "one crowded address stops at total less reserve";
  EXPECT_EQ(why, Refusal::kServerFull);
  // Each of these addresses holds nothing yet and so may use the reserve: open goes 8, 9, 10. The
  // next newcomer finds no place left, reserve or not.
  for (const char* few : {"198.51.100.1", "198.51.100.2", "198.51.100.3"}) {
    held.push_back(admission->admit(few, &why, t0));
    EXPECT_EQ(why, Refusal::kNone) << few;
  }
  admission->admit("198.51.100.4", &why, t0);
  EXPECT_EQ(why, Refusal::kServerFull) << "never past the total";
}

}  // namespace
}  // namespace vx::server
