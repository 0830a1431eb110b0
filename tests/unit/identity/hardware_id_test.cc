// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/identity/hardware_id.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "app/services/crypto/crypto_service.h"
#include "tests/support/temp_dir.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// A fake network-interface tree: one folder per interface with its address.
std::string makeTree(const test::TempDir& dir, const std::map<std::string, std::string>& interfaces) {
  // Created separately so that an empty map still gives an existing, empty root rather than a
  // missing one.
  fs::create_directories(dir.file("net"));
  for (const auto& [name, address] : interfaces) dir.write("net/" + name + "/address", address);
  // The path points into `dir`, so the caller must keep the TempDir alive while using it.
  return dir.file("net");
}

TEST(HardwareIdPrimaryMac, PicksTheBestPhysicalInterface) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> interfaces;
    std::optional<std::string> mac;
  };
  // In the filtering cases the rejected entries have names that would win if they were let
  // through. For example, enp0s1 and eno1 outrank wlan0, and every virtual name sorts before
  // zz-real, so one missed filter changes the result.
  const Case cases[] = {
      {"loopback and container bridge only",
       {{"lo", "00:00:00:00:00:00\n"}, {"docker0", "02:42:ac:11:00:02\n"}},
       std::nullopt},
      {"wired before wireless",
       {{"wlp2s0", "aa:bb:cc:dd:ee:02\n"}, {"enp3s0", "aa:bb:cc:dd:ee:01\n"}},
       "aa:bb:cc:dd:ee:01"},
      {"eth before wlan", {{"wlan0", "aa:bb:cc:dd:ee:02"}, {"eth0", "aa:bb:cc:dd:ee:01"}}, "aa:bb:cc:dd:ee:01"},
      {"same rank: lower name first",
       {{"eth1", "aa:bb:cc:dd:ee:02"}, {"eth0", "aa:bb:cc:dd:ee:01"}},
       "aa:bb:cc:dd:ee:01"},
      {"ranked name before unranked",
       {{"abc0", "aa:bb:cc:dd:ee:02"}, {"em1", "aa:bb:cc:dd:ee:01"}},
       "aa:bb:cc:dd:ee:01"},
      {"wireless before p2p", {{"p2p0", "aa:bb:cc:dd:ee:02"}, {"wlan0", "aa:bb:cc:dd:ee:01"}}, "aa:bb:cc:dd:ee:01"},
      {"upper case and dashes are normalised", {{"eth0", "  AA-BB-CC-DD-EE-0F \n"}}, "aa:bb:cc:dd:ee:0f"},
      {"all-zero and broadcast addresses are not addresses",
       {{"enp0s1", "00:00:00:00:00:00"}, {"eno1", "FF:FF:FF:FF:FF:FF"}, {"wlan0", "aa:bb:cc:dd:ee:01"}},
       "aa:bb:cc:dd:ee:01"},
      {"text that is no MAC is skipped",
       {{"en0", "not-a-mac"}, {"en1", ""}, {"eth9", "aa:bb:cc:dd:ee:01"}},
       "aa:bb:cc:dd:ee:01"},
      {"virtual interfaces are skipped whatever their case",
       {{"Docker0", "aa:bb:cc:dd:ee:10"},
        {"VETH12", "aa:bb:cc:dd:ee:11"},
        {"br-3f2", "aa:bb:cc:dd:ee:12"},
        {"virbr0", "aa:bb:cc:dd:ee:13"},
        {"tailscale0", "aa:bb:cc:dd:ee:14"},
        {"tun0", "aa:bb:cc:dd:ee:15"},
        {"tap1", "aa:bb:cc:dd:ee:16"},
        {"wg0", "aa:bb:cc:dd:ee:17"},
        {"vboxnet0", "aa:bb:cc:dd:ee:18"},
        {"vmnet8", "aa:bb:cc:dd:ee:19"},
        {"zt7", "aa:bb:cc:dd:ee:1a"},
        {"bridge0", "aa:bb:cc:dd:ee:1b"},
        {"zz-real", "aa:bb:cc:dd:ee:01"}},
       "aa:bb:cc:dd:ee:01"},
  };
  for (const auto& c : cases) {
    // A new directory for each case keeps interfaces of earlier cases out of the ranking.
    test::TempDir dir;
    EXPECT_EQ(HardwareId::primaryMac(makeTree(dir, c.interfaces)), c.mac) << c.what;
  }
}

// In sysfs the entries under net are links to device folders, so a scan that took only real
// folders would find no interface at all.
TEST(HardwareIdPrimaryMac, FollowsSysfsStyleLinksAndSkipsEntriesWithoutAddress) {
  test::TempDir dir;
  dir.write("devices/pci0/net/enp0s3/address", "08:00:27:aa:bb:cc\n");
  dir.write("net/bonding_masters", "\n");  // a plain file, as in the real tree
  fs::create_directory_symlink(dir.file("devices/pci0/net/enp0s3"), dir.file("net/enp0s3"));
  EXPECT_EQ(HardwareId::primaryMac(dir.file("net")), "08:00:27:aa:bb:cc");
}

// Both failures come back as nullopt and not as an exception, which lets compute() go on to its
// fallback.
TEST(HardwareIdPrimaryMac, MissingOrUnlistableRootMeansNone) {
  test::TempDir dir;
  EXPECT_EQ(HardwareId::primaryMac(dir.file("absent")), std::nullopt);
  dir.write("file", "eth0");
  EXPECT_EQ(HardwareId::primaryMac(dir.file("file")), std::nullopt);
}

TEST(HardwareIdCompute, HashesTheMacFormWhenThereIsAPrimaryMac) {
  test::TempDir dir;
  // The loopback entry has an all-zero address and must not displace eth0. The machine identifier
  // passed below does not enter the hash, as the MAC form leaves it out.
  const std::string net = makeTree(dir, {{"eth0", "AA-BB-CC-DD-EE-01"}, {"lo", "00:00:00:00:00:00"}});
  // SHA-256 of "vx-hw-v1|mac:aa:bb:cc:dd:ee:01", computed independently.
  EXPECT_EQ(HardwareId::compute("linux", "0123456789abcdef", net),
            "33df8703464827772a6af8a3d70fed0c377075a1aebc424799451ce0f1efb9df");
}

TEST(HardwareIdCompute, FallsBackToPlatformAndMachineIdWithoutAMac) {
  test::TempDir dir;
  // Both interfaces are ones that primaryMac() rejects, so a tree with entries can still lead to
  // the fallback.
  const std::string net = makeTree(dir, {{"lo", "00:00:00:00:00:00"}, {"docker0", "02:42:ac:11:00:02"}});
  // SHA-256 of "vx-hw-v1|platform:linux:0123456789abcdef".
  EXPECT_EQ(HardwareId::compute("linux", "0123456789abcdef", net),
            "f7f2ed786a513516332efe70664897dd0b8a36123b2d193987969125edb6910d");
}

TEST(HardwareIdCompute, TakesEachCharacterAsOneByte) {
  test::TempDir dir;
  const std::string net = makeTree(dir, {});
  // "é" is one character: its one byte 0xE9 is hashed, not its two UTF-8 bytes.
  std::string oneBytePerChar = "vx-hw-v1|platform:linux:caf";
  // The input bytes C3 A9 decode to U+00E9, and that code point becomes the single byte E9.
  oneBytePerChar.push_back(static_cast<char>(0xE9));
  EXPECT_EQ(HardwareId::compute("linux", "caf\xc3\xa9", net), CryptoService::sha256Hex(oneBytePerChar));
}

}  // namespace
}  // namespace vx
