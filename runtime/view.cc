// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/view.h"

#include "runtime/app_loader.h"
#include "runtime/main_loop_messenger.h"

namespace {

// Lives behind a pointer because GObject hands out zeroed memory and runs no C++ constructors or
// destructors: init creates it with new, finalize deletes it.
struct ViewState {
  std::shared_ptr<vx::rt::Project> project;
  std::shared_ptr<vx::rt::Messenger> messenger;
  std::shared_ptr<vx::rt::PluginRegistry> registry;
  vx::rt::AppLoader loader;
  VxRtAppState appState = VxRtAppState::Pending;
  guint startSource = 0;
};

}  // namespace

struct _VxRtView {
  GtkBox parent_instance;
  ViewState* state;
};

G_DEFINE_TYPE(VxRtView, vx_rt_view, GTK_TYPE_BOX)

static void vx_rt_view_dispose(GObject* object) {
  VxRtView* self = VX_RT_VIEW(object);
  // GObject may dispose an object more than once, so the id is cleared after removal.
  if (self->state->startSource) {
    g_source_remove(self->state->startSource);
    self->state->startSource = 0;
  }
  G_OBJECT_CLASS(vx_rt_view_parent_class)->dispose(object);
}

// The state is freed here and not in dispose, so the getters still work on a view that is disposed
// but still referenced.
static void vx_rt_view_finalize(GObject* object) {
  delete VX_RT_VIEW(object)->state;
  G_OBJECT_CLASS(vx_rt_view_parent_class)->finalize(object);
}

static void vx_rt_view_class_init(VxRtViewClass* klass) {
  G_OBJECT_CLASS(klass)->dispose = vx_rt_view_dispose;
  G_OBJECT_CLASS(klass)->finalize = vx_rt_view_finalize;
}

static void vx_rt_view_init(VxRtView* self) {
  self->state = new ViewState();
  // The view holds the keyboard focus until the app moves it to a widget.
  gtk_widget_set_can_focus(GTK_WIDGET(self), TRUE);
}

// Runs the app's entry point (once, from the main loop).
static gboolean vx_rt_view_start_app(gpointer data) {
  VxRtView* self = VX_RT_VIEW(data);
  ViewState& s = *self->state;
  // Returning G_SOURCE_REMOVE ends this source. Clearing the id before the app runs keeps dispose
  // from removing a source that is already finished.
  s.startSource = 0;
  vx::rt::AppContext context;
  context.arguments = s.project->entrypointArguments();
  context.container = GTK_CONTAINER(self);
  context.messenger = s.messenger;
  context.registry = s.registry;
  int status = s.loader.run(context);
  if (status == 0) {
    s.appState = VxRtAppState::Running;
  } else {
    s.appState = VxRtAppState::Failed;
    g_warning("Failed to start the app: status %d %s", status, s.loader.error().c_str());
  }
  return G_SOURCE_REMOVE;
}

GtkWidget* vx_rt_view_new(std::shared_ptr<vx::rt::Project> project) {
  auto* self = VX_RT_VIEW(g_object_new(vx_rt_view_get_type(), "orientation", GTK_ORIENTATION_VERTICAL, nullptr));
  ViewState& s = *self->state;
  s.project = std::move(project);
  s.messenger = std::make_shared<vx::rt::MainLoopMessenger>();
  s.registry =
      std::make_shared<vx::rt::PluginRegistry>(GTK_WIDGET(self), s.messenger, s.project->entrypointArguments());
  if (!s.loader.load(s.project->appLibraryPath())) {
    s.appState = VxRtAppState::Failed;
    g_warning("Failed to load the app from %s: %s", s.project->appLibraryPath().c_str(), s.loader.error().c_str());
    // The caller still gets a usable widget: project, messenger and registry are set, and no start
    // is queued.
    return GTK_WIDGET(self);
  }
  // The source is removed when the view goes away first, so the raw pointer
  // it carries never dangles.
  s.startSource = g_idle_add(vx_rt_view_start_app, self);
  return GTK_WIDGET(self);
}

const vx::rt::Project& vx_rt_view_get_project(VxRtView* view) { return *view->state->project; }

std::shared_ptr<vx::rt::Messenger> vx_rt_view_get_messenger(VxRtView* view) { return view->state->messenger; }

std::shared_ptr<vx::rt::PluginRegistry> vx_rt_view_get_registry(VxRtView* view) { return view->state->registry; }

VxRtAppState vx_rt_view_get_app_state(VxRtView* view) { return view->state->appState; }
