// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/identity/device_detector.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/services/crypto/crypto_service.h"
#include "app/services/identity/hardware_id.h"
#include "tests/support/log_capture.h"
#include "tests/support/loop.h"
#include "tests/support/temp_dir.h"

namespace vx {
namespace {

// A machine-identifier source that answers as told and counts the questions.
struct ScriptedSource {
  std::optional<std::string> answer;
  bool fails = false;
  int asked = 0;

  // The callable keeps a pointer to this object, so the ScriptedSource must stay alive and in
  // place until detection has finished.
  DeviceDetector::MachineIdSource source() {
    return [this] { return ask(); };
  }
  Task<std::optional<std::string>> ask() {
    ++asked;
    // The co_return below makes this a coroutine, so the exception is raised while the task runs,
    // after the question has been counted.
    if (fails) throw std::runtime_error("channel closed");
    co_return answer;
  }
};

class DeviceDetectorTest : public ::testing::Test {
 protected:
  DeviceDetectorTest() {
    paths_.osRelease = dir_.file("etc/os-release");
    paths_.osReleaseFallback = dir_.file("usr/lib/os-release");
    paths_.lsbRelease = dir_.file("etc/lsb-release");
    paths_.machineId = dir_.file("etc/machine-id");
    paths_.netRoot = dir_.file("sys/class/net");
    std::filesystem::create_directories(paths_.netRoot);
    paths_.userName = "";
    paths_.hostName = "";
  }

  DeviceFacts detect(const std::string& settingsName = "") {
    // The order of the list is the order of the fallback: the store is asked only when the channel
    // gave nothing usable.
    auto task = DeviceDetector::detect({channel_.source(), store_.source()}, settingsName, paths_);
    return test::await(task);
  }

  std::string fingerprintOf(const std::string& machineId) {
    return CryptoService().hardwareFingerprint("linux", machineId);
  }

  test::TempDir dir_;
  DeviceFilePaths paths_;
  ScriptedSource channel_{"channel-id"};
  ScriptedSource store_{"store-id"};
};

TEST_F(DeviceDetectorTest, ReadsVersionNameAndMachineIdFromTheReleaseFiles) {
  dir_.write("etc/os-release",
             "# comment\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nPRETTY_NAME=\"Debian GNU/Linux 12 "
             "(bookworm)\"\nID=debian\n");
  // These values differ from those in os-release on purpose: "99" or "Other" in the result would
  // mean that lsb-release had overridden it.
  dir_.write("etc/lsb-release", "DISTRIB_RELEASE=99\nDISTRIB_DESCRIPTION=\"Other\"\n");
  dir_.write("etc/machine-id", "  4c4c4544004a3010804cb4c04f4b3532\n");
  const DeviceFacts facts = detect();
  EXPECT_EQ(facts.appVersion, VX_APP_VERSION);
  EXPECT_EQ(facts.platform, "linux");
  EXPECT_EQ(facts.osVersion, "12");
  EXPECT_EQ(facts.deviceName, "Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(facts.fingerprint, fingerprintOf("4c4c4544004a3010804cb4c04f4b3532"));
  EXPECT_EQ(facts.hardwareId, HardwareId::compute("linux", "4c4c4544004a3010804cb4c04f4b3532", paths_.netRoot));
  // A usable machine-id file ends the search, so neither source may be asked.
  EXPECT_EQ(channel_.asked, 0);
  EXPECT_EQ(store_.asked, 0);
}

TEST_F(DeviceDetectorTest, OsDescriptionFallsBackThroughTheOtherFiles) {
  struct Case {
    const char* what;
    // Here nullopt means the file does not exist and "" means it exists but is empty. The
    // difference matters: an existing /etc/os-release, even one with neither field, keeps
    // /usr/lib/os-release from being read.
    std::optional<std::string> etcOs, usrOs, lsb;
    std::string version, name;
  };
  const Case cases[] = {
      {"/usr/lib when /etc is missing", std::nullopt, "VERSION_ID=40\nPRETTY_NAME='Fedora Linux 40'\n", std::nullopt,
       "40", "Fedora Linux 40"},
      {"/usr/lib is not read when /etc exists", "ID=x\n", "VERSION_ID=40\nPRETTY_NAME=Fedora\n", std::nullopt, "",
       "Linux"},
      {"lsb-release fills what os-release lacks", "PRETTY_NAME=\"Mint 21\"\n", std::nullopt,
       "DISTRIB_RELEASE=21.3\nDISTRIB_DESCRIPTION=\"Linux Mint 21.3\"\n", "21.3", "Mint 21"},
      {"empty os-release", "", std::nullopt, "DISTRIB_DESCRIPTION=\"Ubuntu 22.04.3 LTS\"\n", "", "Ubuntu 22.04.3 LTS"},
      {"no release files at all", std::nullopt, std::nullopt, std::nullopt, "", "Linux"},
      {"escaped quotes inside a value", "PRETTY_NAME=\"My \\\"Box\\\"\"\nVERSION_ID=1\n", std::nullopt, std::nullopt,
       "1", "My \"Box\""},
  };
  for (const auto& c : cases) {
    // All cases share one directory, so files left by the previous case must go first or they
    // would answer for a file this case leaves out.
    std::filesystem::remove_all(dir_.file("etc"));
    std::filesystem::remove_all(dir_.file("usr"));
    if (c.etcOs) dir_.write("etc/os-release", *c.etcOs);
    if (c.usrOs) dir_.write("usr/lib/os-release", *c.usrOs);
    if (c.lsb) dir_.write("etc/lsb-release", *c.lsb);
    const DeviceFacts facts = detect();
    EXPECT_EQ(facts.osVersion, c.version) << c.what;
    EXPECT_EQ(facts.deviceName, c.name) << c.what;
  }
}

TEST_F(DeviceDetectorTest, TheNameTellsDevicesApartByUserAndHostUnlessTheUserNamedIt) {
  dir_.write("etc/os-release", "PRETTY_NAME=Debian GNU/Linux 12 (bookworm)\n");
  struct Case {
    const char* user;
    const char* host;
    const char* name;
  };
  const Case cases[] = {{"Marie Dupont", "marie-laptop", "Marie Dupont (marie-laptop)"},
                        {"", "front-desk", "front-desk"},
                        {"Marie Dupont", "", "Marie Dupont"},
                        {"Marie Dupont", "localhost", "Marie Dupont"},
                        {"", "", "Debian GNU/Linux 12 (bookworm)"}};
  for (const auto& c : cases) {
    paths_.userName = c.user;
    paths_.hostName = c.host;
    EXPECT_EQ(detect().deviceName, c.name) << c.user << " / " << c.host;
    EXPECT_EQ(detect("Reception desk").deviceName, "Reception desk");
  }
  // Asked of the system: never the OS description alone on a machine with a host name.
  paths_.userName.reset();
  paths_.hostName.reset();
  EXPECT_NE(detect().deviceName, "Debian GNU/Linux 12 (bookworm)");
}

TEST_F(DeviceDetectorTest, UsersOwnDeviceNameWins) {
  dir_.write("etc/os-release", "PRETTY_NAME=Debian\n");
  EXPECT_EQ(detect("Reception desk").deviceName, "Reception desk");
}

// A file holding only a newline counts as empty after trimming, and so does an empty answer from
// the channel; both pass the search on.
TEST_F(DeviceDetectorTest, MachineIdFallsBackToTheInputChannelThenTheStore) {
  struct Case {
    const char* what;
    std::optional<std::string> file;
    std::optional<std::string> channel;
    bool channelFails;
    std::string expected;
    int storeAsked;
  };
  const Case cases[] = {
      {"empty file: the channel's answer", "\n", "channel-id", false, "channel-id", 0},
      {"missing file: the channel's answer", std::nullopt, "channel-id", false, "channel-id", 0},
      {"channel has none: the store's", std::nullopt, std::nullopt, false, "store-id", 1},
      {"channel answers empty: the store's", "", "", false, "store-id", 1},
      {"channel fails: the store's", std::nullopt, "channel-id", true, "store-id", 1},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir_.file("etc"));
    if (c.file) dir_.write("etc/machine-id", *c.file);
    // Assigning in place also resets the counters, which would otherwise add up over the cases. In
    // the failing case the channel still holds "channel-id", so using it despite the exception
    // would show in the fingerprint.
    channel_ = {c.channel, c.channelFails, 0};
    store_ = {"store-id", false, 0};
    test::LogCapture log;
    const DeviceFacts facts = detect();
    EXPECT_EQ(facts.fingerprint, fingerprintOf(c.expected)) << c.what;
    EXPECT_EQ(facts.hardwareId, HardwareId::compute("linux", c.expected, paths_.netRoot)) << c.what;
    // One question per detection, also after a failure: the channel is not retried.
    EXPECT_EQ(channel_.asked, 1) << c.what;
    EXPECT_EQ(store_.asked, c.storeAsked) << c.what;
    // The message is expected in the failing case and must be absent in the others, since having
    // no identifier is not an error.
    EXPECT_EQ(log.contains("device info failed: channel closed"), c.channelFails) << c.what;
  }
}

TEST_F(DeviceDetectorTest, UnreadableReleaseFileIsLoggedAndFallbacksApply) {
  std::filesystem::create_directories(dir_.file("etc/os-release"));  // a folder where a file belongs
  dir_.write("etc/machine-id", "0123456789abcdef\n");
  test::LogCapture log;
  const DeviceFacts facts = detect();
  EXPECT_EQ(log.count("device info failed: "), 1u);
  EXPECT_EQ(facts.platform, "linux");
  EXPECT_EQ(facts.osVersion, "");
  // A failed read gives a different default name than missing files do, which end in "Linux".
  EXPECT_EQ(facts.deviceName, "Vexel");
  // The machine identifier read in the failed step is dropped too.
  EXPECT_EQ(channel_.asked, 1);
  EXPECT_EQ(facts.fingerprint, fingerprintOf("channel-id"));
}

// The two hashes have different inputs: the hardware ID takes the MAC, normalised to
// aa:bb:cc:dd:ee:01, while the fingerprint still takes the machine identifier from the file.
TEST_F(DeviceDetectorTest, HardwareIdUsesThePrimaryMacOfTheGivenTree) {
  dir_.write("etc/machine-id", "0123456789abcdef\n");
  dir_.write("sys/class/net/eth0/address", "AA-BB-CC-DD-EE-01\n");
  const DeviceFacts facts = detect();
  EXPECT_EQ(facts.hardwareId, "33df8703464827772a6af8a3d70fed0c377075a1aebc424799451ce0f1efb9df");
  EXPECT_EQ(facts.fingerprint, "766bed8a4962a1a9acf737df4e759d527e626824dc569df5f288980d987904e5");
}

}  // namespace
}  // namespace vx
