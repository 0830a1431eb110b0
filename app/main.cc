// Entry point of libapp.so, called once by the shell's runtime on the main
// loop, after the platform plugins and native channels are in place. It shows
// the window (unless the program was started with "--background") and puts
// the root view into the runtime's view.
#include <gtkmm.h>

#include <algorithm>
#include <string>

#include "runtime/app_entry.h"
#include "runtime/window_manager.h"

extern "C" __attribute__((visibility("default"))) int vexel_app_main(const vx::rt::AppContext* context) {
  if (!context || !context->container) return 1;
  // The toolkit is already running (the shell started it); gtkmm only needs
  // its C++ wrappers registered.
  Gtk::Main::init_gtkmm_internals();

  const auto& args = context->arguments;
  bool background = std::find(args.begin(), args.end(), std::string("--background")) != args.end();
  if (auto window = context->registry ? context->registry->find<vx::rt::WindowManager>() : nullptr) {
    if (!background) {
      window->show(true);
      window->focus();
    }
  }

  // Root view until the screens exist: the product's name.
  Gtk::Container* container = Glib::wrap(context->container);
  auto* root = Gtk::make_managed<Gtk::Label>("Vexel");
  root->set_name("vexel-root");
  root->set_hexpand(true);
  root->set_vexpand(true);
  root->show();
  container->add(*root);
  return 0;
}
