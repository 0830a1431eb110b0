// SPDX-License-Identifier: GPL-3.0-or-later
// A Wayland client for the GNOME Wayland host tests: a full-screen GTK 3
// window painted in one solid colour (the first argument, "#rrggbb"), that
// reports on its standard output what reached it, one line each:
//   ready <backend>         mapped (backend: the GDK display type)
//   focus                   it has the keyboard focus
//   button <n> <x> <y>      a button press at root coordinates
//   text <utf-8>            the characters typed so far (after each key)
//   key <keyval name>       a key press
//   scroll <up|down|left|right>  a wheel step
//   copied <text>           F2 made <text> (the second argument) the clipboard
//   pasted <text>           F3 read the clipboard
// With "--probe" as the first argument (for the Wayland benchmark) the
// window is grey with a white bar that moves on every frame (the screen never
// rests), and a 200 x 200 square at its top-left corner turns red or blue
// every 250 ms; each colour change prints, once painted:
//   probe <red|blue> <microseconds of the monotonic clock>
// Run with GDK_BACKEND=wayland and WAYLAND_DISPLAY set.
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

namespace {

GdkRGBA g_colour{1, 0, 0, 1};
std::string g_text;
std::string g_copy = "copied-on-the-wayland-desktop";
bool g_probe = false;
bool g_probeRed = true;
bool g_probeChanged = true;
int g_frame = 0;

void paintProbe(GtkWidget* w, cairo_t* cr) {
  const int width = gtk_widget_get_allocated_width(w);
  const int height = gtk_widget_get_allocated_height(w);
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, (g_frame * 16) % (width > 0 ? width : 1), 300, 40, height - 300);
  cairo_fill(cr);
  if (g_probeRed) {
    cairo_set_source_rgb(cr, 1, 0, 0);
  } else {
    cairo_set_source_rgb(cr, 0, 0, 1);
  }
  cairo_rectangle(cr, 0, 0, 200, 200);
  cairo_fill(cr);
  if (g_probeChanged) {
    g_probeChanged = false;
    std::printf("probe %s %lld\n", g_probeRed ? "red" : "blue", static_cast<long long>(g_get_monotonic_time()));
  }
}

gboolean onTick(GtkWidget* w, GdkFrameClock*, gpointer) {
  ++g_frame;
  gtk_widget_queue_draw(w);
  return G_SOURCE_CONTINUE;
}

gboolean onProbeTimer(gpointer) {
  g_probeRed = !g_probeRed;
  g_probeChanged = true;
  return G_SOURCE_CONTINUE;
}

gboolean onDraw(GtkWidget* w, cairo_t* cr, gpointer) {
  if (g_probe) {
    paintProbe(w, cr);
    return TRUE;
  }
  cairo_set_source_rgb(cr, g_colour.red, g_colour.green, g_colour.blue);
  cairo_paint(cr);
  return TRUE;
}

gboolean onButton(GtkWidget*, GdkEventButton* e, gpointer) {
  if (e->type == GDK_BUTTON_PRESS) std::printf("button %u %d %d\n", e->button, (int)e->x_root, (int)e->y_root);
  return TRUE;
}

gboolean onScroll(GtkWidget*, GdkEventScroll* e, gpointer) {
  static const char* names[] = {"up", "down", "left", "right"};
  if (e->direction <= GDK_SCROLL_RIGHT) std::printf("scroll %s\n", names[e->direction]);
  return TRUE;
}

gboolean onKey(GtkWidget*, GdkEventKey* e, gpointer) {
  const char* name = gdk_keyval_name(e->keyval);
  std::printf("key %s\n", name ? name : "?");
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (e->keyval == GDK_KEY_F2) {
    gtk_clipboard_set_text(clipboard, g_copy.c_str(), -1);
    std::printf("copied %s\n", g_copy.c_str());
    return TRUE;
  }
  if (e->keyval == GDK_KEY_F3) {
    gtk_clipboard_request_text(
        clipboard, [](GtkClipboard*, const gchar* text, gpointer) { std::printf("pasted %s\n", text ? text : ""); },
        nullptr);
    return TRUE;
  }
  const guint32 c = gdk_keyval_to_unicode(e->keyval);
  if (c >= 0x20 && c != 0x7f) {
    char buf[8] = {};
    g_unichar_to_utf8(c, buf);
    g_text += buf;
    std::printf("text %s\n", g_text.c_str());
  }
  return TRUE;
}

gboolean onMap(GtkWidget* w, GdkEvent*, gpointer) {
  std::printf("ready %s\n", G_OBJECT_TYPE_NAME(gtk_widget_get_display(w)));
  return FALSE;
}

gboolean onFocus(GtkWidget*, GdkEvent*, gpointer) {
  std::printf("focus\n");
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  gtk_init(&argc, &argv);
  g_probe = argc > 1 && std::string(argv[1]) == "--probe";
  if (argc > 1 && !g_probe) gdk_rgba_parse(&g_colour, argv[1]);
  if (argc > 2) g_copy = argv[2];
  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(win), "vexel wayland test window");
  GtkWidget* area = gtk_drawing_area_new();
  gtk_container_add(GTK_CONTAINER(win), area);
  gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_SCROLL_MASK);
  gtk_widget_add_events(win, GDK_KEY_PRESS_MASK);
  g_signal_connect(area, "draw", G_CALLBACK(onDraw), nullptr);
  g_signal_connect(area, "button-press-event", G_CALLBACK(onButton), nullptr);
  g_signal_connect(area, "scroll-event", G_CALLBACK(onScroll), nullptr);
  g_signal_connect(win, "key-press-event", G_CALLBACK(onKey), nullptr);
  g_signal_connect(win, "map-event", G_CALLBACK(onMap), nullptr);
  g_signal_connect(win, "focus-in-event", G_CALLBACK(onFocus), nullptr);
  g_signal_connect(win, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  if (g_probe) {
    gtk_widget_add_tick_callback(area, onTick, nullptr, nullptr);
    g_timeout_add(250, onProbeTimer, nullptr);
  }
  gtk_window_fullscreen(GTK_WINDOW(win));
  gtk_widget_show_all(win);
  gtk_main();
  return 0;
}
