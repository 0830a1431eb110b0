// SPDX-License-Identifier: GPL-3.0-or-later
// TransferRow: one transfer of the files panel: an arrow (down for a
// download, up for an upload), the file name, the bytes done out of the
// size, what the transfer waits for or why it ended (statusText), a cancel
// button while it runs, a retry button once it failed or was cancelled, and
// a 3-high progress bar, red when the transfer failed or was cancelled. The
// static functions give the row's words so that they are tested alone.
// Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

#include "app/l10n/app_localizations.h"
#include "app/services/files/file_transfer.h"
#include "app/ui/common/vx_icon.h"

namespace vx {

class TransferRow : public Gtk::Box {
 public:
  // "<done> / <size>" with the byte labels in the language's own form.
  static std::string progressText(const FileTransfer& t, const L10n& l10n);
  // Bytes done out of the size, within 0..1 (0 for an unknown size).
  static double progress(const FileTransfer& t);
  static bool failed(const FileTransfer& t);
  // "Resuming…", "Waiting for a free slot", "Cancelled", "Failed: disk
  // full", ... or "" while nothing needs saying.
  static std::string statusText(const FileTransfer& t, const L10n& l10n);
  // Retry is offered for this side's own transfers that ended short.
  static bool retryable(const FileTransfer& t);

  TransferRow(const FileTransfer& transfer, const L10n& l10n, std::function<void()> cancel,
              std::function<void()> retry);
  void update(const FileTransfer& transfer);

  const std::string& xfer() const { return xfer_; }
  const Gtk::Label& name() const { return name_; }
  const Gtk::Label& amount() const { return amount_; }
  const Gtk::Label& status() const { return status_; }
  // Null unless the transfer runs.
  Gtk::Button* cancelButton() { return cancel_.get_visible() ? &cancel_ : nullptr; }
  // Null unless the transfer can be retried.
  Gtk::Button* retryButton() { return retry_.get_visible() ? &retry_ : nullptr; }

 private:
  class Bar : public Gtk::DrawingArea {
   public:
    explicit Bar(TransferRow& row) : row_(row) { set_size_request(-1, 3); }

   protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

   private:
    TransferRow& row_;
  };

  std::string xfer_;
  Gtk::Box line_{Gtk::ORIENTATION_HORIZONTAL, 8};
  VxIcon arrow_;
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 1};
  Gtk::Label name_;
  Gtk::Label amount_;
  Gtk::Label status_;
  Gtk::Button cancel_;
  VxIcon cancelIcon_{VxIconKind::close, 14};
  Gtk::Button retry_;
  VxIcon retryIcon_{VxIconKind::refresh, 14};
  const L10n& l10n_;
  Bar bar_{*this};
  double progress_ = 0;
  bool failed_ = false;
};

}  // namespace vx
