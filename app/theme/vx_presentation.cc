// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/theme/vx_presentation.h"

#include <atkmm/object.h>
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>

#include "app/theme/vx_animated_bin.h"
#include "app/theme/vx_overlay_host.h"
#include "app/theme/vx_transitions.h"
#include "base/completer.h"
#include "base/scheduler.h"
#include "base/timer.h"

namespace vx {

// Presents dialogs, sheets and snack bars and manages how long each lives. A dialog's State owns
// its widgets and is itself kept alive by the overlay host or by the list of window dialogs, while
// handles and signal callbacks hold only weak pointers. Closing plays the animation backwards,
// then a posted finish() detaches the widgets, completes the result and drops the owning
// reference. A sheet is a dialog with its content wrapped in a scroller; a snack bar is a separate
// object retained by the host and ended by a timer.
struct VxDialogHandle::State : std::enable_shared_from_this<VxDialogHandle::State> {
  Completer<int> done;
  VxOverlayHost* host = nullptr;
  // Members are destroyed in reverse order: the animation goes before the widgets it drives, and
  // the barrier or window before the bin and the content inside it.
  std::unique_ptr<Gtk::Widget> content;
  std::unique_ptr<VxAnimatedBin> bin;
  std::unique_ptr<Gtk::EventBox> barrier;
  std::unique_ptr<Gtk::Window> window;
  VxAnimation anim;
  bool dismissible = true;
  bool closing = false;

  // Inside a host the barrier is faded, which takes the panel with it; in a separate window there
  // is no barrier and the bin fades.
  Gtk::Widget& animated() { return barrier ? static_cast<Gtk::Widget&>(*barrier) : *bin; }

  void setProgress(double v) {
    animated().set_opacity(v);
    // The scale follows the same value as the opacity: v = 0.5 gives 0.98. Only the bin scales, so
    // the barrier keeps covering the window.
    bin->setScale(0.96 + 0.04 * v);
  }

  void close(int result) {
    // The first result wins; a second click or a late handle call during the fade changes nothing.
    if (closing) return;
    closing = true;
    std::weak_ptr<State> weak = weak_from_this();
    // A dialog closed while still opening fades from the value it has reached, say 0.4, instead of
    // jumping to full opacity first.
    anim.run(
        *bin, anim.running() ? anim.value() : 1.0, 0.0, kVxDialogDuration, VxCurves::easeIn,
        [this](double v) { setProgress(v); },
        [weak, result] {
          // Tear down outside the frame-clock callback that got here.
          currentScheduler()->post([weak, result] {
            if (auto s = weak.lock()) s->finish(result);
          });
        });
  }

  // Removes the dialog and completes; the state may die at the end.
  void finish(int result) {
    // Completing or releasing below can drop the last owning reference, so this one keeps the
    // members valid until the function returns.
    auto keep = shared_from_this();
    anim.stop();
    if (host && barrier) host->Gtk::Container::remove(*barrier);
    if (window) window->hide();
    done.complete(result);
    if (host) host->release(this);
    host = nullptr;
  }
};

void VxDialogHandle::close(int result) const {
  if (auto s = state_.lock()) s->close(result);
}

bool VxDialogHandle::open() const {
  auto s = state_.lock();
  // False from the moment closing starts, even though the panel is still fading out.
  return s && !s->closing;
}

namespace {

// Keeps fallback-window dialogs alive until they close.
std::vector<std::shared_ptr<VxDialogHandle::State>>& windowDialogs() {
  static std::vector<std::shared_ptr<VxDialogHandle::State>> list;
  return list;
}

void showInHost(const std::shared_ptr<VxDialogHandle::State>& s, VxOverlayHost& host) {
  s->host = &host;
  s->barrier = std::make_unique<Gtk::EventBox>();
  s->barrier->set_visible_window(true);
  s->barrier->get_style_context()->add_class("vx-barrier");
  s->barrier->get_accessible()->set_name(host.dismissLabel());
  s->barrier->add(*s->bin);
  s->barrier->add_events(Gdk::BUTTON_PRESS_MASK);
  // The State owns the barrier and so this handler; a shared pointer captured here would be a
  // cycle that keeps the dialog alive for good.
  std::weak_ptr<VxDialogHandle::State> weak = s;
  s->barrier->signal_button_press_event().connect([weak](GdkEventButton* event) {
    auto st = weak.lock();
    if (!st) return false;
    // Clicks on the panel also reach the barrier: only those outside count.
    int bx = 0;
    int by = 0;
    // Converts the click into the bin's coordinates. With a 300 by 200 bin at (100, 50), a click
    // at (90, 60) becomes (-10, 10) and counts as outside.
    st->barrier->translate_coordinates(*st->bin, int(event->x), int(event->y), bx, by);
    auto* panel = st->bin->child();
    const bool inside =
        panel && bx >= 0 && by >= 0 && bx < st->bin->get_allocated_width() && by < st->bin->get_allocated_height();
    if (!inside && st->dismissible) st->close(kVxDialogDismissed);
    // The click is consumed even when it closes nothing, which keeps the dialog modal towards the
    // content below.
    return true;
  });
  s->barrier->show_all();
  host.add_overlay(*s->barrier);
  // From here the host owns a reference, which finish() gives back through release().
  host.retain(s);
}

void showInWindow(const std::shared_ptr<VxDialogHandle::State>& s, Gtk::Window& parent) {
  s->window = std::make_unique<Gtk::Window>();
  s->window->set_transient_for(parent);
  s->window->set_modal(true);
  s->window->set_decorated(false);
  s->window->set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
  s->window->get_style_context()->add_class("vx-root");
  s->window->add(*s->bin);
  std::weak_ptr<VxDialogHandle::State> weak = s;
  s->window->signal_delete_event().connect([weak](GdkEventAny*) {
    if (auto st = weak.lock(); st && st->dismissible) st->close(kVxDialogDismissed);
    // Returning true stops GTK from destroying the window at once; a dismissible dialog closes
    // through its animation, and another one stays open.
    return true;
  });
  windowDialogs().push_back(s);
  // Completion takes the dialog off the list. The raw pointer is only compared, and a shared one
  // would tie the State to its own completer.
  s->done.whenComplete(
      [raw = s.get()] { std::erase_if(windowDialogs(), [raw](const auto& p) { return p.get() == raw; }); });
  s->window->show_all();
}

}  // namespace

Task<int> showVxDialog(Gtk::Window& parent, VxDialogBuilder builder, bool barrierDismissible) {
  auto s = std::make_shared<VxDialogHandle::State>();
  s->dismissible = barrierDismissible;
  s->content = builder(VxDialogHandle(s));
  s->bin = std::make_unique<VxAnimatedBin>();
  // Centring keeps the bin at its natural size; filling the barrier, it would leave no outside to
  // click.
  s->bin->set_halign(Gtk::ALIGN_CENTER);
  s->bin->set_valign(Gtk::ALIGN_CENTER);
  if (s->content) s->bin->setChild(s->content.get());
  if (auto* host = VxOverlayHost::of(parent)) {
    showInHost(s, *host);
    std::weak_ptr<VxDialogHandle::State> weak = s;
    // Covers a host destroyed while the dialog is open, so that the awaiting caller still gets a
    // result.
    host->onDestroy(s.get(), [weak] {
      if (auto st = weak.lock()) {
        // The host is still whole here (its destructor runs the hooks first).
        st->anim.stop();
        if (st->host && st->barrier) st->host->Gtk::Container::remove(*st->barrier);
        // A finish() already posted must not touch the host once it is gone.
        st->host = nullptr;
        st->done.complete(kVxDialogDismissed);
      }
    });
  } else {
    showInWindow(s, parent);
  }
  if (!s->closing) {
    s->anim.run(*s->bin, 0.0, 1.0, kVxDialogDuration, VxCurves::easeOutCubic,
                [weak = std::weak_ptr<VxDialogHandle::State>(s)](double v) {
                  if (auto st = weak.lock()) st->setProgress(v);
                });
  }
  // The coroutine keeps only the completer while it waits, so its own frame does not prolong the
  // dialog's life.
  Completer<int> done = s->done;
  s.reset();  // the host or the window list keeps the dialog alive
  co_return co_await done;
}

Task<int> showVxSheet(Gtk::Window& parent, VxDialogBuilder builder) {
  // 24 from the top and bottom edges, less the sheet's 1-unit border.
  const int maxHeight = std::max(0, parent.get_allocated_height() - 48 - 2);
  // Leaves 24 on both sides: a parent 400 wide gives 352, one 1000 wide gives the cap of 420.
  const int width = std::min(kVxSheetMaxWidth, std::max(0, parent.get_allocated_width() - 48));
  auto wrap = [builder = std::move(builder), maxHeight, width](const VxDialogHandle& handle) {
    auto scroller = std::make_unique<Gtk::ScrolledWindow>();
    scroller->get_style_context()->add_class("vx-sheet");
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(maxHeight);
    scroller->set_size_request(width, -1);
    auto content = builder(handle);
    if (content) {
      // The scroller takes over ownership of the content, so the State has to hold only the
      // scroller.
      scroller->add(*Gtk::manage(content.release()));
    }
    scroller->show_all();
    // Measured after show_all(), because GTK counts hidden widgets as having no size.
    fitScrolledHeight(*scroller, width, maxHeight);
    return scroller;
  };
  co_return co_await showVxDialog(parent, std::move(wrap), true);
}

void fitScrolledHeight(Gtk::ScrolledWindow& scroller, int width, int maxHeight) {
  Gtk::Widget* content = scroller.get_child();
  if (!content || width <= 0) return;
  int minimum = 0;
  int natural = 0;
  content->get_preferred_height_for_width(width, minimum, natural);
  // With a limit of 500, content 300 high gives 300, and content 800 high gives 500 and scrolls.
  scroller.set_min_content_height(maxHeight > 0 ? std::min(natural, maxHeight) : natural);
}

namespace {

// The box and its timer live and die together; the host retains the whole as one token.
struct Snack {
  std::unique_ptr<Gtk::Box> box;
  Timer timer;
};

}  // namespace

void showVxSnack(Gtk::Window& parent, const std::string& text) {
  auto* host = VxOverlayHost::of(parent);
  if (!host) return;
  static const char* kSnackKey = "vx-snack";
  auto snack = std::make_shared<Snack>();
  snack->box = std::make_unique<Gtk::Box>();
  snack->box->get_style_context()->add_class("vx-snack");
  auto label = Gtk::manage(new Gtk::Label(text));
  label->set_line_wrap(true);
  label->set_xalign(0);
  snack->box->pack_start(*label, true, true);
  snack->box->set_halign(Gtk::ALIGN_CENTER);
  snack->box->set_valign(Gtk::ALIGN_END);
  snack->box->set_margin_bottom(24);
  snack->box->set_margin_start(24);
  snack->box->set_margin_end(24);
  snack->box->show_all();
  // One snack at a time: the previous one goes.
  if (auto* previous = static_cast<Snack*>(host->get_data(kSnackKey))) {
    host->Gtk::Container::remove(*previous->box);
    host->release(previous);
  }
  host->add_overlay(*snack->box);
  host->set_overlay_pass_through(*snack->box, false);
  host->set_data(kSnackKey, snack.get());
  // The raw pointer avoids a cycle, since the snack owns the timer that holds this callback.
  snack->timer = Timer::once(kVxSnackDuration, [host, raw = snack.get()] {
    // Clears the host's entry only while it still names this snack, so a newer one stays
    // registered.
    if (host->get_data(kSnackKey) == raw) host->set_data(kSnackKey, nullptr);
    host->Gtk::Container::remove(*raw->box);
    host->release(raw);  // destroys the snack and this timer: nothing after
  });
  host->retain(snack);
}

}  // namespace vx
