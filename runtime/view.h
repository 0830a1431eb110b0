// SPDX-License-Identifier: GPL-3.0-or-later
// VxRtView: the widget in which the app runs. Creating it opens libapp.so and
// makes the view's messenger and plugin registry; the app's entry point runs
// on the main loop right after, once the shell has finished activation
// (registered its plugins and installed its channels), so that the app finds
// everything in place. The app's root widget becomes the view's child. The
// view keeps its project, messenger and registry alive. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "runtime/messenger.h"
#include "runtime/plugin_registry.h"
#include "runtime/project.h"

G_BEGIN_DECLS
G_DECLARE_FINAL_TYPE(VxRtView, vx_rt_view, VX_RT, VIEW, GtkBox)
G_END_DECLS

enum class VxRtAppState { Pending, Running, Failed };

GtkWidget* vx_rt_view_new(std::shared_ptr<vx::rt::Project> project);
const vx::rt::Project& vx_rt_view_get_project(VxRtView* view);
std::shared_ptr<vx::rt::Messenger> vx_rt_view_get_messenger(VxRtView* view);
std::shared_ptr<vx::rt::PluginRegistry> vx_rt_view_get_registry(VxRtView* view);
// Whether the app's entry point has run and how it went.
VxRtAppState vx_rt_view_get_app_state(VxRtView* view);
