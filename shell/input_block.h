// SPDX-License-Identifier: GPL-3.0-or-later
// InputBlock: while the supporter controls and asks for it, the person at
// this device's own keyboard and pointer do nothing. Every physical slave
// pointer and keyboard (all but the XTest devices) is grabbed through
// XInput2 on a connection of the block's own: a grabbed slave's events reach
// only that connection and no longer move or type through their master,
// while the XTest devices that carry the supporter's input stay free.
//
// The person at the device always keeps a way back: Escape on their own
// keyboard ends the block at once (a block nobody at the device could break
// would leave them unable even to stop the session). A grab belongs to its
// connection, so it ends with the program however it ends (a crash
// included); unblocking, the channel's end and a session's end release it
// too. Main thread only.
#pragma once

#include <glib.h>

#include <vector>

struct _XDisplay;

namespace vx::shell {

class InputBlock {
 public:
  InputBlock() = default;
  ~InputBlock();
  InputBlock(const InputBlock&) = delete;
  InputBlock& operator=(const InputBlock&) = delete;

  // Grabs (on) or releases (off) the physical devices; false when there is
  // no display or no XInput2. Grabbing twice keeps one grab.
  bool set(bool on);
  bool blocking() const { return !grabbed_.empty(); }
  // The devices held now (XInput2 device IDs).
  const std::vector<int>& grabbed() const { return grabbed_; }
  // A key the person at the device pressed while blocked: true when it
  // ends the block (Escape).
  static bool releases(unsigned long keysym);

 private:
  void release();
  void drain();
  static gboolean onReadable(gint fd, GIOCondition condition, gpointer self);

  _XDisplay* display_ = nullptr;
  int xiOpcode_ = 0;
  guint watch_ = 0;
  std::vector<int> grabbed_;
};

}  // namespace vx::shell
