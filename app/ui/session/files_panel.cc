// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/session/files_panel.h"

#include <gtkmm/filechoosernative.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "app/services/files/file_transfer_service.h"
#include "app/services/session/session_engine.h"
#include "app/theme/vx_presentation.h"
#include "app/ui/session/remote_paths.h"
#include "app/ui/util/formatters.h"
#include "base/completer.h"
#include "base/errors.h"

namespace vx {

namespace k = L10nKey;

// One entry of the listing: a flat button with the folder or file icon, the
// name and, for a file, its size and a download mark.
struct FilesPanel::EntryRow {
  Gtk::Button button;
  Gtk::Box line{Gtk::ORIENTATION_HORIZONTAL, 8};
  VxIcon icon;
  Gtk::Label name;
  Gtk::Label size;
  VxIcon download{VxIconKind::download, 16};

  EntryRow(const RemoteFileEntry& entry, const L10n& l10n)
      : icon(entry.dir ? VxIconKind::folder : VxIconKind::file, 16), name(entry.name) {
    button.set_relief(Gtk::RELIEF_NONE);
    button.get_style_context()->add_class("vx-file-row");
    if (entry.dir) icon.get_style_context()->add_class("vx-folder-icon");
    name.set_xalign(0);
    name.set_ellipsize(Pango::ELLIPSIZE_END);
    line.pack_start(icon, Gtk::PACK_SHRINK);
    line.pack_start(name, Gtk::PACK_EXPAND_WIDGET);
    if (!entry.dir) {
      size.set_text(bytesLabel(l10n, entry.size));
      size.get_style_context()->add_class("vx-muted");
      line.pack_start(size, Gtk::PACK_SHRINK);
      line.pack_start(download, Gtk::PACK_SHRINK);
      button.set_tooltip_text(l10n[k::filesDownload]);
    }
    button.add(line);
    button.show_all();
  }
};

namespace {

// The desktop's file chooser, answered once. The title is copied into the
// frame: the picker's closure may go while the chooser is open.
Task<std::optional<std::string>> chooseFile(std::string title, Gtk::Window* parent) {
  auto chooser = Gtk::FileChooserNative::create(title, Gtk::FILE_CHOOSER_ACTION_OPEN);
  if (parent) chooser->set_transient_for(*parent);
  chooser->set_modal(true);
  Completer<std::optional<std::string>> chosen;
  // The chooser stays alive in this frame until it answers.
  chooser->signal_response().connect([raw = chooser.get(), chosen](int response) mutable {
    std::optional<std::string> path;
    // Every other response, such as closing the chooser, completes with no path, and so does a
    // chosen file that has no local path.
    if (response == GTK_RESPONSE_ACCEPT) {
      auto file = raw->get_file();
      if (file && !file->get_path().empty()) path = file->get_path();
    }
    chosen.complete(path);
  });
  chooser->show();
  co_return co_await chosen.future();
}

}  // namespace

FilesPanel::FilePicker FilesPanel::nativePicker(const L10n& l10n) {
  // The closure copies the title and not the reference to the translations, so it does not depend
  // on how long they live.
  return [title = l10n[k::filesSendFile]](Gtk::Window* parent) { return chooseFile(title, parent); };
}

FilesPanel::FilesPanel(std::shared_ptr<SessionEngine> engine, const L10n& l10n, FilePicker picker)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      engine_(std::move(engine)),
      l10n_(l10n),
      picker_(std::move(picker)),
      title_(l10n[k::sessionToolFiles]),
      sendLabel_(l10n[k::filesSendFile]),
      transfersTitle_(l10n[k::sessionTransfers]) {
  set_name("vx-files-panel");
  get_style_context()->add_class("vx-files-panel");
  property_margin() = 12;

  title_.get_style_context()->add_class("vx-title-medium");
  title_.set_xalign(0);
  send_.set_relief(Gtk::RELIEF_NONE);
  send_.get_style_context()->add_class("vx-text-button");
  sendInner_.pack_start(sendIcon_, Gtk::PACK_SHRINK);
  sendInner_.pack_start(sendLabel_, Gtk::PACK_SHRINK);
  send_.add(sendInner_);
  send_.signal_clicked().connect([this] { pickAndUpload(); });
  header_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  header_.pack_end(send_, Gtk::PACK_SHRINK);
  pack_start(header_, Gtk::PACK_SHRINK);

  for (auto* b : {&up_, &refresh_}) {
    b->set_relief(Gtk::RELIEF_NONE);
    b->get_style_context()->add_class("vx-icon-button");
  }
  up_.add(upIcon_);
  refresh_.add(refreshIcon_);
  // path_ is read at the click, so the button goes up from the folder listed at that moment.
  up_.signal_clicked().connect([this] { open(remote_paths::parent(path_)); });
  refresh_.signal_clicked().connect([this] { open(path_); });
  pathLabel_.set_xalign(0);
  pathLabel_.set_ellipsize(Pango::ELLIPSIZE_START);
  pathLabel_.get_style_context()->add_class("vx-files-path");
  pathBar_.get_style_context()->add_class("vx-files-path-bar");
  pathBar_.pack_start(up_, Gtk::PACK_SHRINK);
  pathBar_.pack_start(pathLabel_, Gtk::PACK_EXPAND_WIDGET);
  pathBar_.pack_start(refresh_, Gtk::PACK_SHRINK);
  pack_start(pathBar_, Gtk::PACK_SHRINK);

  ring_.set_size_request(28, 28);
  ring_.set_halign(Gtk::ALIGN_CENTER);
  ring_.set_valign(Gtk::ALIGN_CENTER);
  listScroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  list_.set_valign(Gtk::ALIGN_START);
  listScroller_.add(list_);
  body_.add(ring_, "loading");
  body_.add(listScroller_, "list");
  body_.set_vexpand(true);
  pack_start(body_, Gtk::PACK_EXPAND_WIDGET);

  transfersTitle_.get_style_context()->add_class("vx-title-small");
  transfersTitle_.set_xalign(0);
  transferScroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  transferScroller_.set_propagate_natural_height(true);
  transferScroller_.set_max_content_height(180);
  transferScroller_.add(transferList_);
  auto* divider = Gtk::manage(new Gtk::Box());
  divider->get_style_context()->add_class("vx-divider");
  transfers_.pack_start(*divider, Gtk::PACK_SHRINK);
  transfers_.pack_start(transfersTitle_, Gtk::PACK_SHRINK);
  transfers_.pack_start(transferScroller_, Gtk::PACK_SHRINK);
  pack_start(transfers_, Gtk::PACK_SHRINK);

  show_all();
  // Set after show_all has prepared the children: from here a show_all on a parent cannot reveal
  // the section while it is empty, and showTransfers alone decides.
  transfers_.set_no_show_all(true);
  transfers_.hide();
  engineChanges_ = engine_->observe([this] { watchService(); });
  watchService();
  showListing();
  open("");
}

FilesPanel::~FilesPanel() {
  // Ended first, so that a coroutine resuming later sees a dead token and leaves the members
  // alone.
  lifetime_.end();
  engineChanges_.cancel();
  serviceChanges_.cancel();
}

std::shared_ptr<FileTransferService> FilesPanel::service() const { return engine_->files(); }

// Runs on every engine notification but goes on only when the service itself has changed. The old
// subscription is cancelled before a new one is made, and without a service the send button is
// disabled and the transfer list emptied.
void FilesPanel::watchService() {
  auto s = service();
  const bool had = watched_ != nullptr;
  if (s == watched_) return;
  watched_ = s;
  serviceChanges_.cancel();
  if (s) serviceChanges_ = s->observe([this] { showTransfers(); });
  send_.set_sensitive(s != nullptr);
  showTransfers();
  // The channel arrived after the panel opened: list the top level now.
  if (s && !had && entries_.empty() && !loading_) open(path_);
}

// Without a service the request is dropped and the current listing stays.
void FilesPanel::open(const std::string& target) {
  if (!service()) return;
  spawn(load(target, lifetime_.token()), "files listing failed: ");
}

// The target is taken by value because callers pass path_ or a temporary, and either may change or
// vanish during the wait.
Task<void> FilesPanel::load(std::string target, WeakToken alive) {
  auto s = service();
  // Marks this load as the newest. If load 4 is still waiting when a click starts load 5, load 4
  // finds 4 != 5 on return and writes nothing, whichever answer comes first.
  const std::uint64_t serial = ++loadSerial_;
  loading_ = true;
  error_.reset();
  showListing();
  std::optional<std::vector<RemoteFileEntry>> listed;
  std::optional<std::string> failure;
  try {
    listed = co_await s->listRemote(target);
  } catch (const CancelledError&) {
    co_return;  // a newer listing replaced this one, or the session went away
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // The token comes first in the test, since loadSerial_ is itself a member of a panel that may be
  // gone.
  if (!alive.alive() || serial != loadSerial_) co_return;
  if (listed) {
    // Path and entries change together, and only on success. After a failure the path label and
    // the refresh button still refer to the last folder that was listed.
    path_ = target;
    entries_ = std::move(*listed);
  } else {
    error_ = failure;
  }
  loading_ = false;
  showListing();
}

// Draws one of three states, tested in this order: loading, error, list. The first two return
// early and leave the entry rows in place, so the row whose click started a listing is not
// destroyed by the redraw that shows the ring.
void FilesPanel::showListing() {
  pathLabel_.set_text(path_.empty() ? l10n_[k::filesRemoteDevice] : path_);
  up_.set_sensitive(!path_.empty() && service() != nullptr);
  refresh_.set_sensitive(service() != nullptr);
  if (loading_) {
    ring_.start();
    body_.set_visible_child("loading");
    return;
  }
  ring_.stop();
  if (error_) {
    // Each error gets a new view, as the text is given at construction; the old one leaves the
    // stack first and frees the name "error".
    if (errorView_) body_.remove(*errorView_);
    errorView_ = std::make_unique<VxEmpty>(*error_, VxIconKind::alert);
    body_.add(*errorView_, "error");
    errorView_->show_all();
    body_.set_visible_child("error");
    return;
  }
  for (auto& row : rows_) list_.remove(row->button);
  rows_.clear();
  for (const auto& entry : entries_) {
    auto row = std::make_unique<EntryRow>(entry, l10n_);
    // The entry is captured by value because the next listing replaces entries_. path_ is read at
    // the click and still matches the row, since both come from the same load.
    row->button.signal_clicked().connect([this, entry] {
      if (entry.dir) {
        open(remote_paths::join(path_, entry.name));
      } else {
        download(entry);
      }
    });
    list_.pack_start(row->button, Gtk::PACK_SHRINK);
    rows_.push_back(std::move(row));
  }
  body_.set_visible_child("list");
}

// In listing order. The pointers are valid until showListing next rebuilds the rows.
std::vector<Gtk::Button*> FilesPanel::entryButtons() {
  std::vector<Gtk::Button*> out;
  for (auto& row : rows_) out.push_back(&row->button);
  return out;
}

void FilesPanel::showTransfers() {
  auto s = service();
  std::vector<FileTransfer> newest;
  if (s) {
    const auto& all = s->transfers();
    for (auto it = all.rbegin(); it != all.rend() && newest.size() < kShownTransfers; ++it) newest.push_back(*it);
  }
  transfers_.set_visible(!newest.empty());
  // Rows follow their transfer; a new transfer rebuilds the list in order.
  bool same = newest.size() == transferRows_.size();
  for (std::size_t i = 0; same && i < newest.size(); ++i) same = transferRows_[i]->xfer() == newest[i].xfer;
  refreshAfterUploads(newest);
  if (same) {
    for (std::size_t i = 0; i < newest.size(); ++i) transferRows_[i]->update(newest[i]);
    return;
  }
  for (auto& row : transferRows_) transferList_.remove(*row);
  transferRows_.clear();
  for (const auto& t : newest) {
    const std::string xfer = t.xfer;
    transferRows_.push_back(std::make_unique<TransferRow>(
        t, l10n_, [this, xfer] { spawn(cancelTask(xfer), "files cancel failed: "); },
        [this, xfer] { spawn(retryTask(xfer), "files retry failed: "); }));
    transferList_.pack_start(*transferRows_.back(), Gtk::PACK_SHRINK);
  }
}

// Needs no token: the service is fetched before the wait and no member is used after it.
Task<void> FilesPanel::cancelTask(std::string xfer) {
  if (auto s = service()) co_await s->cancel(std::move(xfer));
}

Task<void> FilesPanel::retryTask(std::string xfer) {
  if (auto s = service()) co_await s->retry(std::move(xfer));
}

void FilesPanel::refreshAfterUploads(const std::vector<FileTransfer>& shown) {
  // A file sent into the folder on show appears in it without a click:
  // listed when its last byte went out, and again once the peer says the
  // file is in place (it may still have been writing it).
  bool into = false;
  for (const auto& t : shown) {
    if (t.direction != TransferDirection::upload || t.status != TransferStatus::done || t.remotePath.empty()) continue;
    const std::string key = t.xfer + (t.confirmed >= t.size ? "/placed" : "/sent");
    if (!listedUploads_.insert(key).second) continue;
    // Compared as parents of a name in each, so "/srv" and "/srv/" agree.
    into |=
        !path_.empty() && remote_paths::parent(t.remotePath) == remote_paths::parent(remote_paths::join(path_, "x"));
  }
  if (into) open(path_);
}

void FilesPanel::snack(const std::string& text) {
  // A panel that is not on screen reports nothing. The cast below also covers a panel outside any
  // window, where the toplevel is not a Gtk::Window.
  if (!get_mapped()) return;
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) showVxSnack(*window, text);
}

std::string FilesPanel::failureText(const std::exception& e) const {
  // Both the type and the exact message must match; a different wording in the service would fall
  // through to the general text with the prefix.
  if (dynamic_cast<const FileTransferError*>(&e) && std::string(e.what()) == "file too large")
    return l10n_[k::filesTooLarge];
  return l10n_[k::sessionErrorPrefix] + e.what();
}

void FilesPanel::download(const RemoteFileEntry& entry) {
  if (!service()) return;
  spawn(downloadTask(entry, lifetime_.token()), "files download failed: ");
}

Task<void> FilesPanel::downloadTask(RemoteFileEntry entry, WeakToken alive) {
  auto s = service();
  // Built before the wait, so moving to another folder during the download does not alter the
  // remote path.
  const std::string remote = remote_paths::join(path_, entry.name);
  std::optional<std::string> failure;
  try {
    // A negative size is raised to 0 before the cast; -1 would otherwise become
    // 18446744073709551615.
    co_await s->download(remote, static_cast<std::uint64_t>(std::max<std::int64_t>(entry.size, 0)));
  } catch (const std::exception& e) {
    // failureText reads the translations through the panel, so the token is checked before the
    // call and not only before the snack.
    if (alive.alive()) failure = failureText(e);
  }
  if (alive.alive() && failure) snack(*failure);
}

void FilesPanel::pickAndUpload() {
  if (!service() || !picker_) return;
  spawn(uploadTask(lifetime_.token()), "files upload failed: ");
}

Task<void> FilesPanel::uploadTask(WeakToken alive) {
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  // A copy in this frame keeps the function alive while the chooser is open, even if the panel
  // goes.
  auto picker = picker_;
  std::optional<std::string> local = co_await picker(window);
  if (!alive.alive() || !local || local->empty()) co_return;
  // Asked for only now, because the service may have gone or changed while the user was choosing.
  // The destination likewise is the folder listed when the chooser answers.
  auto s = service();
  if (!s) co_return;
  // At the top level the first folder listed receives the file.
  std::string destination = path_;
  // With the entries "a.txt" (a file), "Docs" and "Music" (folders), the upload goes to "Docs";
  // with no folder listed it goes to "/".
  if (destination.empty()) {
    destination = "/";
    for (const auto& e : entries_) {
      if (e.dir) {
        destination = e.name;
        break;
      }
    }
  }
  std::optional<std::string> failure;
  try {
    co_await s->upload(*local, destination);
  } catch (const std::exception& e) {
    if (alive.alive()) failure = failureText(e);
  }
  if (alive.alive() && failure) snack(*failure);
}

}  // namespace vx
