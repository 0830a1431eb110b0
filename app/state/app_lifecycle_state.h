// SPDX-License-Identifier: GPL-3.0-or-later
// AppLifecycleState: where the desktop says the application stands: in the
// foreground (resumed), visible without focus (inactive), hidden, in the
// background (paused) or without a window (detached). Plain enumeration.
#pragma once

namespace vx {

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

}  // namespace vx
