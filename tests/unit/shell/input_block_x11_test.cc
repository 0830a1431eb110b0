// SPDX-License-Identifier: GPL-3.0-or-later
// Blocking the local input against the real X server: while blocked, the
// physical slave devices are held by the channel (another client cannot
// take them; a local device's events cannot reach anyone else), the XTest
// devices that carry the supporter's input stay free and the channel's
// injection still moves the pointer; unblocking and the channel's end
// give the devices back. Escape at the device is the key that ends a block.
#include "tests/unit/shell/x11_test_client.h"

#include "shell/input_block.h"

#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <cstring>

namespace vx::test {
namespace {

struct Device {
  int id;
  bool xtest;
};

class InputBlockTest : public X11ChannelTest {
 protected:
  std::vector<Device> slaves() {
    std::vector<Device> out;
    int count = 0;
    XIDeviceInfo* all = XIQueryDevice(dpy_, XIAllDevices, &count);
    for (int i = 0; i < count; ++i)
      if (all[i].use == XISlavePointer || all[i].use == XISlaveKeyboard)
        out.push_back({all[i].deviceid, std::strstr(all[i].name, "XTEST") != nullptr});
    XIFreeDeviceInfo(all);
    return out;
  }
  // Whether this (other) client can take the device now.
  bool canGrab(int id) {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XIEventMask mask{id, sizeof(bits), bits};
    const int status = XIGrabDevice(dpy_, id, DefaultRootWindow(dpy_), CurrentTime, None, XIGrabModeAsync,
                                    XIGrabModeAsync, False, &mask);
    if (status == GrabSuccess) XIUngrabDevice(dpy_, id, CurrentTime);
    XSync(dpy_, False);
    return status == GrabSuccess;
  }
};

TEST_F(InputBlockTest, PhysicalDevicesAreHeldWhileBlockedAndTheSupportersInputStillPasses) {
  int major = 2, minor = 0;
  ASSERT_EQ(XIQueryVersion(dpy_, &major, &minor), Success) << "the X server has no XInput2";
  const auto devices = slaves();
  const auto physical = std::count_if(devices.begin(), devices.end(), [](const Device& d) { return !d.xtest; });
  ASSERT_GT(physical, 0) << "the X server has no physical slave device to block";

  ASSERT_TRUE(call("blockInput", rt::Map{{"on", true}}).ok());
  EXPECT_EQ(channel().block().grabbed().size(), static_cast<std::size_t>(physical));
  for (const Device& d : devices) EXPECT_EQ(canGrab(d.id), d.xtest) << "device " << d.id;
  // The supporter's pointer, through XTest, still moves.
  ASSERT_TRUE(call("mouseMove", rt::Map{{"x", 0.25}, {"y", 0.5}}).ok());
  syncChannel();
  EXPECT_EQ(pointer().x, 480);
  ASSERT_TRUE(call("blockInput", rt::Map{{"on", true}}).ok()) << "twice";
  EXPECT_EQ(channel().block().grabbed().size(), static_cast<std::size_t>(physical));

  ASSERT_TRUE(call("blockInput", rt::Map{{"on", false}}).ok());
  EXPECT_FALSE(channel().block().blocking());
  for (const Device& d : devices) EXPECT_TRUE(canGrab(d.id)) << "device " << d.id << " after unblocking";
}

TEST_F(InputBlockTest, TheChannelsEndGivesTheDevicesBack) {
  const auto devices = slaves();
  {
    shell::InputChannel other;
    rt::MethodResult result;
    other.handle("blockInput", rt::Value(rt::Map{{"on", true}}), [&](rt::MethodResult r) { result = std::move(r); });
    ASSERT_TRUE(other.block().blocking());
    for (const Device& d : devices)
      if (!d.xtest) EXPECT_FALSE(canGrab(d.id));
  }
  for (const Device& d : devices) EXPECT_TRUE(canGrab(d.id)) << "device " << d.id << " after the channel ended";
}

TEST(InputBlock, OnlyEscapeAtTheDeviceEndsTheBlock) {
  EXPECT_TRUE(shell::InputBlock::releases(XK_Escape));
  for (unsigned long other : {XK_a, XK_Return, XK_space, XK_Control_L})
    EXPECT_FALSE(shell::InputBlock::releases(other));
}

}  // namespace
}  // namespace vx::test
