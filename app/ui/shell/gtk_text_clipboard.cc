// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/shell/gtk_text_clipboard.h"

#include <gtkmm/clipboard.h>

#include "base/completer.h"

namespace vx {

Task<std::optional<std::string>> GtkTextClipboard::readText() {
  auto clipboard = Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD);
  auto done = std::make_shared<Completer<std::optional<std::string>>>();
  // The toolkit answers on the main loop; the completer outlives the call
  // even if nobody waits any more.
  gtk_clipboard_request_text(
      clipboard->gobj(),
      +[](GtkClipboard*, const gchar* text, gpointer data) {
        auto* holder = static_cast<std::shared_ptr<Completer<std::optional<std::string>>>*>(data);
        (*holder)->complete(text ? std::optional<std::string>(text) : std::nullopt);
        delete holder;
      },
      new std::shared_ptr<Completer<std::optional<std::string>>>(done));
  co_return co_await *done;
}

Task<void> GtkTextClipboard::writeText(std::string text) {
  auto clipboard = Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD);
  clipboard->set_text(text);
  co_return;
}

}  // namespace vx
