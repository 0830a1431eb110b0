// SPDX-License-Identifier: GPL-3.0-or-later
// FilesPanel: the host's files through the session's files channel: a
// header with "Send a file", a path bar (parent, the path, refresh), the
// listing of the current folder (folders open on a click, files download
// into the downloads folder), and the eight newest transfers with their
// progress and a cancel button while they run. A listing failure shows in
// the body and keeps the previous folder. Without a files channel the
// listing stays empty and nothing can be sent. The file chooser is a seam
// so that tests choose the file. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/ui/common/vx_empty.h"
#include "app/ui/common/vx_icon.h"
#include "app/ui/session/transfer_row.h"
#include "base/lifetime.h"
#include "base/stream.h"
#include "base/task.h"
#include "protocol/files/remote_file_entry.h"

namespace vx {

class FileTransferService;
class L10n;
class SessionEngine;

class FilesPanel : public Gtk::Box {
 public:
  static constexpr std::size_t kShownTransfers = 8;
  // Asks the person for one local file; none when they chose nothing.
  using FilePicker = std::function<Task<std::optional<std::string>>(Gtk::Window*)>;
  // The toolkit's own file chooser.
  static FilePicker nativePicker(const L10n& l10n);

  FilesPanel(std::shared_ptr<SessionEngine> engine, const L10n& l10n, FilePicker picker);
  ~FilesPanel() override;

  const std::string& path() const { return path_; }
  const std::vector<RemoteFileEntry>& entries() const { return entries_; }
  bool loading() const { return loading_; }
  const std::optional<std::string>& error() const { return error_; }
  Gtk::Button& sendButton() { return send_; }
  Gtk::Button& refreshButton() { return refresh_; }
  // The transfer rows shown, newest first.
  const std::vector<std::unique_ptr<TransferRow>>& transferRows() const { return transferRows_; }
  // The rows of the listing, in order (a folder opens, a file downloads).
  std::vector<Gtk::Button*> entryButtons();

  void open(const std::string& path);
  void download(const RemoteFileEntry& entry);
  void pickAndUpload();

 private:
  struct EntryRow;

  std::shared_ptr<FileTransferService> service() const;
  void watchService();
  void showListing();
  void showTransfers();
  void snack(const std::string& text);
  std::string failureText(const std::exception& e) const;
  Task<void> load(std::string target, WeakToken alive);
  Task<void> downloadTask(RemoteFileEntry entry, WeakToken alive);
  Task<void> uploadTask(WeakToken alive);
  Task<void> cancelTask(std::string xfer);
  Task<void> retryTask(std::string xfer);
  void refreshAfterUploads(const std::vector<FileTransfer>& shown);

  std::shared_ptr<SessionEngine> engine_;
  const L10n& l10n_;
  FilePicker picker_;
  std::shared_ptr<FileTransferService> watched_;

  std::string path_;
  std::vector<RemoteFileEntry> entries_;
  bool loading_ = false;
  std::optional<std::string> error_;
  std::uint64_t loadSerial_ = 0;

  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Label title_;
  Gtk::Button send_;
  Gtk::Box sendInner_{Gtk::ORIENTATION_HORIZONTAL, 6};
  VxIcon sendIcon_{VxIconKind::upload, 16};
  Gtk::Label sendLabel_;
  Gtk::Box pathBar_{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::Button up_;
  VxIcon upIcon_{VxIconKind::arrowUp, 16};
  Gtk::Label pathLabel_;
  Gtk::Button refresh_;
  VxIcon refreshIcon_{VxIconKind::refresh, 16};
  Gtk::Stack body_;
  Gtk::Spinner ring_;
  std::unique_ptr<VxEmpty> errorView_;
  Gtk::ScrolledWindow listScroller_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 0};
  std::vector<std::unique_ptr<EntryRow>> rows_;
  Gtk::Box transfers_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Label transfersTitle_;
  Gtk::ScrolledWindow transferScroller_;
  Gtk::Box transferList_{Gtk::ORIENTATION_VERTICAL, 8};
  std::vector<std::unique_ptr<TransferRow>> transferRows_;
  // Finished uploads already followed by a new listing (sent, placed).
  std::set<std::string> listedUploads_;

  Subscription engineChanges_;
  Subscription serviceChanges_;
  Lifetime lifetime_;
};

}  // namespace vx
