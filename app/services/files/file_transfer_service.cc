// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/files/file_transfer_service.h"

#include <glib.h>
#include <strings.h>

#include <cerrno>

#include <utility>

#include "app/services/crypto/session_cipher.h"
#include "app/services/files/file_listing.h"
#include "app/services/files/file_names.h"
#include "app/services/files/local_file_reader.h"
#include "app/services/files/partial_file.h"
#include "base/blocking_call.h"
#include "base/errors.h"
#include "base/log.h"
#include "base/uuid.h"

namespace vx {

// The frame layout's limits are those of this channel and this cipher.
static_assert(FileFrameCodec::kMaxChannelMessage == webrtc::kMaxDataChannelMessage);
static_assert(FileFrameCodec::kCipherOverhead == SessionCipher::kOverhead);
namespace {

// GLib returns null when the user has no such directory configured. Building a std::string from
// null is undefined, so an empty string stands for "none".
std::string userDir(GUserDirectory which) {
  const char* dir = g_get_user_special_dir(which);
  return dir ? dir : "";
}

}  // namespace

FileTransferService::Directories FileTransferService::Directories::fromUser() {
  Directories d;
  d.downloads = userDir(G_USER_DIRECTORY_DOWNLOAD);
  d.documents = userDir(G_USER_DIRECTORY_DOCUMENTS);
  // Only the documents entry falls back to the home directory. An empty downloads entry is kept,
  // because download() then picks documents instead.
  if (d.documents.empty()) d.documents = g_get_home_dir();
  return d;
}

std::shared_ptr<FileTransferService> FileTransferService::create(std::shared_ptr<webrtc::DataChannel> channel,
                                                                 FrameCipher cipher, bool mayServe,
                                                                 TransferDone onTransferDone, Directories directories) {
  // The constructor is private, so std::make_shared cannot reach it. The subscriptions are set up
  // out here because a weak pointer to the service exists only once a shared_ptr owns it.
  std::shared_ptr<FileTransferService> service(new FileTransferService(
      std::move(channel), std::move(cipher), mayServe, std::move(onTransferDone), std::move(directories)));
  // The service holds its subscriptions and timer, so a strong pointer in their callbacks would
  // form a cycle and the destructor would never run. Each callback locks the weak pointer for the
  // length of its call and does nothing once the service is gone.
  std::weak_ptr<FileTransferService> weak = service;
  service->messages_ = service->channel_->messages().listen([weak](const Bytes& frame) {
    if (auto self = weak.lock()) self->onMessage(frame);
  });
  service->channelStates_ = service->channel_->stateChanges().listen([weak](webrtc::DataChannelState state) {
    if (auto self = weak.lock()) self->onChannelState(state);
  });
  service->channel_->setBufferedAmountLowThreshold(kBufferedLowWater);
  service->bufferedLow_ = service->channel_->bufferedAmountLow().listen([weak](const Unit&) {
    if (auto self = weak.lock()) self->onBufferedAmountLow();
  });
  service->stallCheck_ = Timer::periodic(kStallCheck, [weak] {
    if (auto self = weak.lock()) self->checkStalls();
  });
  return service;
}

FileTransferService::FileTransferService(std::shared_ptr<webrtc::DataChannel> channel, FrameCipher cipher,
                                         bool mayServe, TransferDone onTransferDone, Directories directories)
    : channel_(std::move(channel)),
      cipher_(std::move(cipher)),
      mayServe_(mayServe),
      onTransferDone_(std::move(onTransferDone)),
      directories_(std::move(directories)) {}

// Covers an owner that never called dispose(); after an explicit call this one returns at once.
FileTransferService::~FileTransferService() { dispose(); }

// Identifiers compare without regard to ASCII case. The pointer goes into transfers_ and dangles
// once an element is added or erased, so coroutines look the transfer up again after each wait
// instead of keeping it.
FileTransfer* FileTransferService::find(const std::string& xfer) {
  for (auto& t : transfers_) {
    if (t.xfer.size() == xfer.size() && g_ascii_strcasecmp(t.xfer.c_str(), xfer.c_str()) == 0) return &t;
  }
  return nullptr;
}

FileTransfer* FileTransferService::findWire(const std::string& wire) {
  // A download that has not started yet has an empty wire identifier. Without this check an empty
  // identifier would match the first such transfer.
  if (wire.empty()) return nullptr;
  for (auto& t : transfers_) {
    if (t.wire.size() == wire.size() && g_ascii_strcasecmp(t.wire.c_str(), wire.c_str()) == 0) return &t;
  }
  return nullptr;
}

// Pending downloads hold no slot, which lets download() add its entry first and then ask whether a
// slot is free.
std::size_t FileTransferService::receivingCount() const {
  std::size_t n = 0;
  for (const auto& t : transfers_)
    if (t.direction == TransferDirection::download && t.status == TransferStatus::running) ++n;
  return n;
}

// Pending transfers count here too, unlike in receivingCount(): one the peer asked for takes up
// its place before any data flows.
std::size_t FileTransferService::servedForPeerRunning() const {
  std::size_t n = 0;
  for (const auto& t : transfers_)
    if (!ownTransfer(t) && (t.status == TransferStatus::running || t.status == TransferStatus::pending)) ++n;
  return n;
}

// Entries stand in creation order, so erasing from the front drops the oldest ended ones first.
// With 203 ended transfers of the peer and a limit of 200, the first three go and the loop stops;
// running and pending ones are stepped over.
void FileTransferService::forgetOldTransfersOfPeer() {
  std::size_t ended = 0;
  for (const auto& t : transfers_)
    if (!ownTransfer(t) && t.status != TransferStatus::running && t.status != TransferStatus::pending) ++ended;
  // A peer that asks for thousands of transfers must not grow the list
  // without end; this side's own transfers all stay.
  for (auto it = transfers_.begin(); ended > kMaxEndedForPeerKept && it != transfers_.end();) {
    if (!ownTransfer(*it) && it->status != TransferStatus::running && it->status != TransferStatus::pending) {
      it = transfers_.erase(it);
      --ended;
    } else {
      ++it;
    }
  }
}

// To be called after any change to a transfer's state. An ended download may have freed a
// receiving slot, so the queue is looked at before the listeners are told.
void FileTransferService::changed() {
  if (disposed_) return;
  startQueued();
  notifyListeners();
}

void FileTransferService::sendControl(const Json& message) {
  // A closed channel drops control messages: the session is ending.
  const auto state = channel_->state();
  if (disposed_ || (state != webrtc::DataChannelState::open && state != webrtc::DataChannelState::connecting)) return;
  Bytes frame;
  try {
    // Encoding or encryption that raises costs only this message: it is logged and the caller is
    // not told.
    frame = cipher_.encrypt(FileFrameCodec::encodeControl(message));
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("files send failed: ") + e.what());
    return;
  }
  if (state == webrtc::DataChannelState::connecting) {
    // The frame is held already encrypted, so onChannelState() can pass it on as it is.
    unsentControl_.push_back(std::move(frame));
    return;
  }
  // send() queues synchronously, so messages keep the order of these calls
  // relative to the chunks the pumps send.
  spawn(channel_->send(std::move(frame)), "files send failed: ");
}

void FileTransferService::onChannelState(webrtc::DataChannelState state) {
  if (disposed_ || state == webrtc::DataChannelState::connecting) return;
  // Taking the frames out empties the member whatever the new state is. Opening sends them in the
  // order they were written; any other state drops them here.
  std::vector<Bytes> held = std::exchange(unsentControl_, {});
  if (state != webrtc::DataChannelState::open) return;
  for (Bytes& frame : held) spawn(channel_->send(std::move(frame)), "files send failed: ");
}

Task<std::vector<RemoteFileEntry>> FileTransferService::listRemote(std::string path) {
  auto self = shared_from_this();
  if (disposed_) throw CancelledError();
  auto previous = pendingListings_.find(path);
  // One path has one waiter at most. The earlier call ends with CancelledError, and its entry is
  // overwritten below.
  if (previous != pendingListings_.end()) previous->second.result.fail(CancelledError("listing replaced"));
  const std::uint64_t id = nextListingId_++;
  Completer<std::vector<RemoteFileEntry>> result;
  // Registered before "ls" goes out, so that the answer finds its waiter.
  pendingListings_[path] = PendingListing{id, result};
  sendControl(Json{{"t", "ls"}, {"path", path}});
  try {
    co_return co_await result.future(kListingLimit);
  } catch (...) {
    auto it = pendingListings_.find(path);
    // The id tells this call's entry from that of a newer listing of the same path. A replaced
    // call that cleaned up by path alone would remove its successor's entry, and that one would
    // then wait until its time limit.
    if (it != pendingListings_.end() && it->second.id == id) pendingListings_.erase(it);
    throw;
  }
}

Task<FileTransfer> FileTransferService::download(std::string remotePath, std::uint64_t size) {
  auto self = shared_from_this();
  if (disposed_) throw CancelledError();
  if (size > kMaxFileSize) throw FileTransferError("file too large");
  // The peer names the file; it may only ever name a file directly inside
  // the downloads directory.
  const std::string name = FileNames::lastSegment(remotePath);
  if (!FileNames::isPlainFileName(name)) throw FileTransferError("invalid file name");
  const std::string directory = !directories_.downloads.empty() ? directories_.downloads : directories_.documents;
  if (directory.empty()) throw FileTransferError("no download directory");
  const std::string localPath = directory + "/" + name;

  // A fresh account may not have its downloads directory yet.
  std::function<void()> makeDirectory = [directory] { g_mkdir_with_parents(directory.c_str(), 0755); };
  // The service may be disposed during this wait, hence the second check before anything enters
  // the list.
  co_await runBlocking(std::move(makeDirectory));
  if (disposed_) throw CancelledError();
  const std::string xfer = newUuid();
  transfers_.push_back(
      FileTransfer{xfer, name, size, TransferDirection::download, remotePath, localPath, 0, TransferStatus::pending});
  // Beyond the receiving slots it waits its turn (changed() starts it).
  if (receivingCount() >= kMaxReceiving) {
    queue(*find(xfer));
    notifyListeners();
    co_return *find(xfer);
  }
  co_await startDownload(xfer);
  if (disposed_) throw CancelledError();
  // Looked up afresh, since the list may have changed during the wait. A transfer cancelled while
  // its file was opening is returned with that status.
  co_return *find(xfer);
}

Task<void> FileTransferService::startDownload(std::string xfer) {
  auto self = shared_from_this();
  FileTransfer* t = find(xfer);
  if (!t || t->status != TransferStatus::pending) co_return;
  // Running from here on: it holds one of the receiving slots.
  t->status = TransferStatus::running;
  t->reason.clear();
  // Data lands in a partial file of this very transfer (same remote file,
  // same size) and replaces the target only once complete: an existing file
  // of that name is kept should the transfer fail, and only a partial file
  // of the same source is ever resumed.
  const std::string partial = PartialFile::pathFor(t->localPath, t->remotePath, t->size);
  const auto existing = co_await LocalFileReader::regularFileSize(partial);
  t = find(xfer);
  if (disposed_ || !t || t->status != TransferStatus::running) co_return;
  // For a size of 1000, a partial file of 400 bytes resumes at 400 in append mode, while one of
  // 1000 or more starts over at 0 and is truncated. With size 0 (unknown) no partial file is
  // shorter, so the download begins at 0.
  const std::uint64_t offset = existing && *existing < t->size ? *existing : 0;
  t->offset = offset;

  std::shared_ptr<LocalFileWriter> file;
  try {
    file = co_await LocalFileWriter::open(
        partial, offset == 0 ? LocalFileWriter::Mode::truncate : LocalFileWriter::Mode::append);
  } catch (const FileError& e) {
    // A cancel() that came during the opening keeps its status; only a transfer still running
    // becomes failed. The changed() below then hands the freed slot on.
    if (FileTransfer* now = find(xfer); now && now->status == TransferStatus::running) {
      now->status = TransferStatus::failed;
      now->reason = e.code() == ENOSPC ? FileTransferReason::kDiskFull : FileTransferReason::kWriteFailed;
    }
    changed();
    throw;
  }
  t = find(xfer);
  if (disposed_ || !t || t->status != TransferStatus::running) {
    // Cancelled while the file was opening: nothing was asked of the peer.
    file->close();
    co_return;
  }
  // A first attempt uses the transfer's own identifier; a retry a fresh one,
  // so that late frames of the earlier attempt are not taken for this one.
  t->wire = t->wire.empty() ? xfer : newUuid();
  const std::string wire = t->wire;
  // The writer and the activity time are in place before "get" is sent, so the peer's first frame
  // finds them.
  receiving_[wire] = std::move(file);
  markActivity(wire);
  changed();
  sendControl(
      Json{{"t", "get"}, {"xfer", wire}, {"path", t->remotePath}, {"offset", offset}, {"window", kReceiveWindow}});
}

Task<FileTransfer> FileTransferService::upload(std::string localPath, std::string remoteDirectory) {
  auto self = shared_from_this();
  if (disposed_) throw CancelledError();
  const auto size = co_await LocalFileReader::regularFileSize(localPath);
  // No size also means that the path is a directory or another thing that is not a regular file.
  if (!size) throw FileError("upload " + localPath + ": no such file");
  if (*size > kMaxFileSize) throw FileTransferError("file too large");
  if (disposed_) throw CancelledError();
  const std::string name = FileNames::lastSegment(localPath);
  const std::string remotePath = FileNames::joinRemote(remoteDirectory, name);

  const std::string xfer = newUuid();
  // The last field is the wire identifier: an upload's first attempt uses the transfer's own,
  // which is why cancel() finds the pending acceptance by wire.
  transfers_.push_back(FileTransfer{xfer, name, *size, TransferDirection::upload, remotePath, localPath, 0,
                                    TransferStatus::pending, "", 0, xfer});
  changed();

  Completer<std::uint64_t> acceptance;
  // Must be stored before "put" is sent, or a quick answer would have nobody to complete.
  pendingAcceptances_[xfer] = acceptance;
  sendControl(Json{{"t", "put"}, {"xfer", xfer}, {"path", remotePath}, {"size", *size}});
  std::uint64_t offset = 0;
  try {
    offset = co_await acceptance.future(kReadyLimit);
  } catch (...) {
    pendingAcceptances_.erase(xfer);
    throw;
  }
  pendingAcceptances_.erase(xfer);
  if (disposed_) throw CancelledError();
  FileTransfer* t = find(xfer);
  // The acceptance may have completed just before a cancel(), so the status is checked again;
  // otherwise a cancelled upload would turn running.
  if (t->status != TransferStatus::pending) throw FileTransferError("cancelled");
  t->offset = offset;
  t->status = TransferStatus::running;
  changed();
  // The pump runs on its own, so the caller gets the running transfer without waiting for the data
  // to be sent.
  spawn(pump(xfer), "files send failed: ");
  co_return *find(xfer);
}

Task<void> FileTransferService::cancel(std::string xfer) {
  FileTransfer* t = find(xfer);
  if (!t) throw FileTransferError("unknown transfer");
  if (t->status != TransferStatus::pending && t->status != TransferStatus::running) co_return;
  // The pump sees the status at its next step and stops.
  t->status = TransferStatus::cancelled;
  t->reason.clear();
  const std::string wire = t->wire;
  abandonReceivingFile(wire);
  dropWindow(wire);
  if (auto it = pendingAcceptances_.find(wire); it != pendingAcceptances_.end()) {
    it->second.fail(FileTransferError("cancelled"));
    pendingAcceptances_.erase(it);
  }
  // A queued download never asked the peer for anything.
  if (!wire.empty()) sendControl(Json{{"t", "cancel"}, {"xfer", wire}});
  changed();
  co_return;
}

// Does not call changed(), so telling the listeners is left to the caller. The file is closed even
// when the transfer is no longer running, but then no "cancel" is sent.
void FileTransferService::failReceiving(const std::string& wire, const std::string& reason) {
  abandonReceivingFile(wire);
  FileTransfer* t = findWire(wire);
  if (!t || t->status != TransferStatus::running) return;
  t->status = TransferStatus::failed;
  t->reason = reason;
  sendControl(Json{{"t", "cancel"}, {"xfer", wire}, {"reason", reason}});
}

// Does nothing for an unknown identifier, so cancel() can call it for uploads as well.
void FileTransferService::abandonReceivingFile(const std::string& wire) {
  lastActivity_.erase(wire);
  auto it = receiving_.find(wire);
  if (it == receiving_.end()) return;
  it->second->close();
  receiving_.erase(it);
}

void FileTransferService::dropWindow(const std::string& wire) {
  auto it = windows_.find(wire);
  if (it == windows_.end()) return;
  // A sender waiting on this window wakes up and sees its attempt gone.
  auto moved = std::move(it->second.moved);
  // The entry goes before the waiter is completed: a sender that wakes must find no window under
  // this identifier.
  windows_.erase(it);
  if (moved) moved->complete();
}

Task<std::vector<std::string>> FileTransferService::roots() { co_return FileListing::roots(); }

Task<std::vector<RemoteFileEntry>> FileTransferService::listLocal(std::string path) {
  co_return co_await FileListing::listLocal(std::move(path));
}

void FileTransferService::dispose() {
  if (disposed_) return;
  // Set before anything is woken or failed below, because the coroutines and changed() test this
  // flag to stop.
  disposed_ = true;
  pacer_.stop();
  stallCheck_.cancel();
  bufferedLow_.cancel();
  // Waiting senders wake up and see the service disposed.
  onBufferedAmountLow();
  messages_.cancel();
  channelStates_.cancel();
  unsentControl_.clear();
  inbox_.clear();
  inboxBytes_ = 0;
  for (auto& [xfer, file] : receiving_) file->close();
  receiving_.clear();
  lastActivity_.clear();
  auto windows = std::move(windows_);
  // A moved-from map has no guaranteed content, so it is cleared explicitly.
  windows_.clear();
  for (auto& [wire, window] : windows)
    if (window.moved) window.moved->complete();
  // Moved out first: a failed waiter must not find itself in the maps.
  auto listings = std::move(pendingListings_);
  pendingListings_.clear();
  for (auto& [path, pending] : listings) pending.result.fail(CancelledError());
  auto acceptances = std::move(pendingAcceptances_);
  pendingAcceptances_.clear();
  for (auto& [xfer, acceptance] : acceptances) acceptance.fail(CancelledError());
}

}  // namespace vx
