// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/session/transfer_row.h"

#include <algorithm>
#include <utility>

#include "app/l10n/l10n_keys.h"

#include "app/ui/util/formatters.h"

namespace vx {

std::string TransferRow::progressText(const FileTransfer& t, const L10n& l10n) {
  return bytesLabel(l10n, static_cast<std::int64_t>(t.offset)) + " / " +
         bytesLabel(l10n, static_cast<std::int64_t>(t.size));
}

double TransferRow::progress(const FileTransfer& t) {
  // A size of zero would divide by zero, so such a transfer stays at 0 whatever its status.
  if (t.size == 0) return 0;
  // An offset of 512 out of 2048 gives 0.25; an offset beyond the size is held at 1 so that the
  // bar never overruns its track.
  return std::clamp(static_cast<double>(t.offset) / static_cast<double>(t.size), 0.0, 1.0);
}

bool TransferRow::failed(const FileTransfer& t) {
  return t.status == TransferStatus::failed || t.status == TransferStatus::cancelled;
}

std::string TransferRow::statusText(const FileTransfer& t, const L10n& l10n) {
  namespace r = FileTransferReason;
  namespace k = L10nKey;
  if (t.status == TransferStatus::running && t.reason == r::kResuming) return l10n[k::transferResuming];
  if (t.status == TransferStatus::pending && t.reason == r::kQueued) return l10n[k::transferQueued];
  if (t.status == TransferStatus::cancelled && (t.reason.empty() || t.reason == r::kCancelledByPeer))
    return t.reason.empty() ? l10n[k::transferCancelled] : l10n[k::transferReasonCancelledByPeer];
  if (t.status != TransferStatus::failed && t.status != TransferStatus::cancelled) return "";
  static const std::pair<const char*, std::string_view> reasons[] = {
      {r::kNotFound, k::transferReasonNotFound},
      {r::kTooLarge, k::transferReasonTooLarge},
      {r::kTooMany, k::transferReasonTooMany},
      {r::kQueueFull, k::transferReasonQueueFull},
      {r::kDiskFull, k::transferReasonDiskFull},
      {r::kWriteFailed, k::transferReasonWriteFailed},
      {r::kReadFailed, k::transferReasonReadFailed},
      {r::kStalled, k::transferReasonStalled},
      {r::kIncomplete, k::transferReasonIncomplete},
      {r::kChannelClosed, k::transferReasonChannelClosed},
      {r::kCancelledByPeer, k::transferReasonCancelledByPeer},
  };
  for (const auto& [code, key] : reasons)
    if (t.reason == code) return l10n[k::transferFailedPrefix] + l10n[key];
  // A reason this version has no words for is not shown raw.
  return l10n[k::transferFailedPrefix] + l10n[k::transferReasonIncomplete];
}

bool TransferRow::retryable(const FileTransfer& t) {
  // A missing or oversized file will not change by trying again.
  return !t.remotePath.empty() && failed(t) && t.reason != FileTransferReason::kNotFound &&
         t.reason != FileTransferReason::kTooLarge;
}

TransferRow::TransferRow(const FileTransfer& transfer, const L10n& l10n, std::function<void()> cancel,
                         std::function<void()> retry)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4),
      xfer_(transfer.xfer),
      arrow_(transfer.direction == TransferDirection::download ? VxIconKind::download : VxIconKind::upload, 16),
      l10n_(l10n) {
  get_style_context()->add_class("vx-transfer-row");
  name_.set_xalign(0);
  name_.set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
  name_.get_style_context()->add_class("vx-transfer-name");
  amount_.set_xalign(0);
  amount_.get_style_context()->add_class("vx-transfer-amount");
  status_.set_xalign(0);
  status_.set_ellipsize(Pango::ELLIPSIZE_END);
  status_.get_style_context()->add_class("vx-transfer-status");
  texts_.pack_start(name_, Gtk::PACK_SHRINK);
  texts_.pack_start(amount_, Gtk::PACK_SHRINK);
  texts_.pack_start(status_, Gtk::PACK_SHRINK);
  texts_.set_hexpand(true);
  cancel_.set_relief(Gtk::RELIEF_NONE);
  cancel_.get_style_context()->add_class("vx-icon-button");
  cancel_.add(cancelIcon_);
  cancel_.set_tooltip_text(l10n[L10nKey::sessionCancel]);
  cancel_.get_accessible()->set_name(l10n[L10nKey::sessionCancel]);
  cancel_.signal_clicked().connect(cancel);
  retry_.set_relief(Gtk::RELIEF_NONE);
  retry_.get_style_context()->add_class("vx-icon-button");
  retry_.add(retryIcon_);
  retry_.set_tooltip_text(l10n[L10nKey::transferRetry]);
  retry_.get_accessible()->set_name(l10n[L10nKey::transferRetry]);
  retry_.signal_clicked().connect(retry);
  line_.pack_start(arrow_, Gtk::PACK_SHRINK);
  line_.pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
  line_.pack_start(retry_, Gtk::PACK_SHRINK);
  line_.pack_start(cancel_, Gtk::PACK_SHRINK);
  pack_start(line_, Gtk::PACK_SHRINK);
  pack_start(bar_, Gtk::PACK_SHRINK);
  show_all();
  update(transfer);
}

void TransferRow::update(const FileTransfer& t) {
  if (name_.get_text() != t.name) name_.set_text(t.name);
  const std::string amount = progressText(t, l10n_);
  if (amount_.get_text() != amount) amount_.set_text(amount);
  const std::string status = statusText(t, l10n_);
  if (status_.get_text() != status) status_.set_text(status);
  status_.set_visible(!status.empty());
  cancel_.set_visible(t.status == TransferStatus::running || t.status == TransferStatus::pending);
  retry_.set_visible(retryable(t));
  progress_ = progress(t);
  failed_ = failed(t);
  bar_.queue_draw();
}

// Paints the faint track over the full width first and the filled part on top: at progress 0.25 a
// bar 200 wide is filled for 50. A failed transfer keeps the length it had reached and changes
// only colour.
bool TransferRow::Bar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  cr->set_source_rgba(0.5, 0.55, 0.65, 0.25);
  cr->rectangle(0, 0, w, h);
  cr->fill();
  if (row_.failed_) {
    cr->set_source_rgb(0xD1 / 255.0, 0x43 / 255.0, 0x43 / 255.0);
  } else {
    cr->set_source_rgb(0x0B / 255.0, 0x57 / 255.0, 0xD0 / 255.0);
  }
  cr->rectangle(0, 0, w * row_.progress_, h);
  cr->fill();
  return true;
}

}  // namespace vx
