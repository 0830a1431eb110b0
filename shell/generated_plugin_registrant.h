// SPDX-License-Identifier: GPL-3.0-or-later
// Registers the platform plugins with a view's plugin registry, in their fixed
// order. Runs once, during window activation.
#pragma once

#include "runtime/plugin_registry.h"

void register_plugins(vx::rt::PluginRegistry* registry);
