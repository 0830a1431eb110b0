// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/webrtc/gst/gst_recorder.h"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "app/services/webrtc/gst/gst_thread_hop.h"
#include "base/log.h"
#include "base/task.h"

namespace vx::webrtc::gst {

namespace {

// About ten seconds of video at 30 frames a second may wait for a file to
// open; past that the wait starts again at the next key frame.
constexpr std::size_t kMaxPending = 300;
constexpr std::chrono::seconds kFolderCheck{1};

bool isKeyFrame(GstBuffer* buffer) { return !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT); }

// A recording shows another person's screen: only this user may read it.
// The file sink then writes into the file as it is, keeping its mode.
void createPrivateFile(const std::string& path) {
  int fd = g_open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int e = errno;
    std::string code = e == ENOSPC ? "disk_full" : e == ENOENT ? "folder_missing" : "not_writable";
    throw RecordingError(code, path + ": " + std::strerror(e));
  }
  ::close(fd);
}

}  // namespace

std::shared_ptr<GstRecorder> GstRecorder::create(std::shared_ptr<GstEncodedTap> tap) {
  if (!tap) return nullptr;
  return std::shared_ptr<GstRecorder>(new GstRecorder(std::move(tap)));
}

GstRecorder::~GstRecorder() {
  if (auto file = halt()) file->abort();
}

void GstRecorder::start(const std::string& path) {
  if (started_) throw RecordingError("muxer_failed", "the recorder was already started");
  GCharPtr folder(g_path_get_dirname(path.c_str()));
  if (!g_file_test(folder.get(), G_FILE_TEST_IS_DIR))
    throw RecordingError("folder_missing", std::string("no folder ") + folder.get());
  createPrivateFile(path);
  started_ = true;
  path_ = path;
  folder_ = folder.get();
  files_ = {path};
  std::weak_ptr<GstRecorder> weak = weak_from_this();
  std::shared_ptr<Core> core = core_;
  tap_->attach([core, weak](GstBuffer* buffer, GstCaps* caps) { onBuffer(*core, weak, buffer, caps); });
  tap_->requestKeyFrame();
  folderWatch_ = Timer::periodic(kFolderCheck, [weak] {
    if (auto self = weak.lock()) self->checkFolder();
  });
}

void GstRecorder::onBuffer(Core& core, const std::weak_ptr<GstRecorder>& weak, GstBuffer* buffer, GstCaps* caps) {
  std::lock_guard<std::mutex> lock(core.mutex);
  if (core.stopped) return;
  if (core.file && core.fileCaps && gst_caps_is_equal(caps, core.fileCaps.get())) {
    core.file->push(buffer);
    return;
  }
  if (core.file) {
    // A new picture size: this file is done; the next one begins at the
    // next key frame (the encoder sends one with its new parameters).
    hopToMain(weak, [old = std::exchange(core.file, nullptr)](GstRecorder&) {
      spawn(old->finish(), "recording: finishing a file failed: ");
    });
    core.fileCaps.reset();
  }
  if (core.pendingCaps && !gst_caps_is_equal(caps, core.pendingCaps.get())) {
    core.pending.clear();
    core.pendingCaps.reset();
  }
  if (core.pending.empty()) {
    if (!isKeyFrame(buffer)) return;
    core.pendingCaps.reset(gst_caps_ref(caps));
  }
  if (core.pending.size() >= kMaxPending) {
    core.pending.clear();
    core.pendingCaps.reset();
    return;
  }
  core.pending.emplace_back(gst_buffer_ref(buffer));
  if (!core.opening) {
    core.opening = true;
    hopToMain(weak, [](GstRecorder& self) { self.openNext(); });
  }
}

std::string GstRecorder::pathOf(std::size_t index) const {
  if (index == 0) return path_;
  std::string stem = path_;
  std::string extension;
  const auto slash = stem.find_last_of('/');
  const auto dot = stem.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    extension = stem.substr(dot);
    stem.resize(dot);
  }
  return stem + "-" + std::to_string(index + 1) + extension;
}

void GstRecorder::openNext() {
  CapsPtr caps;
  {
    std::lock_guard<std::mutex> lock(core_->mutex);
    if (core_->stopped || !core_->pendingCaps) {
      core_->opening = false;
      return;
    }
    caps.reset(gst_caps_ref(core_->pendingCaps.get()));
  }
  const std::string path = pathOf(opened_);
  std::shared_ptr<GstMp4File> file;
  try {
    if (opened_ > 0) createPrivateFile(path);
    std::weak_ptr<GstRecorder> weak = weak_from_this();
    file = GstMp4File::open(path, caps.get(), [weak](const std::string& code, const std::string& detail) {
      if (auto self = weak.lock()) self->fail(code, detail);
    });
  } catch (const RecordingError& e) {
    fail(e.code(), e.what());
    return;
  }
  if (opened_ > 0) files_.push_back(path);
  ++opened_;
  std::lock_guard<std::mutex> lock(core_->mutex);
  core_->opening = false;
  if (core_->stopped) {
    file->abort();
    return;
  }
  if (!core_->pendingCaps || !gst_caps_is_equal(caps.get(), core_->pendingCaps.get())) {
    // The caps changed again while the file opened: it stays empty and the
    // buffers in waiting go to the next one.
    spawn(file->finish(), "recording: finishing a file failed: ");
    core_->opening = true;
    hopToMain(weak_from_this(), [](GstRecorder& self) { self.openNext(); });
    return;
  }
  for (auto& b : core_->pending) file->push(b.get());
  core_->pending.clear();
  core_->pendingCaps.reset();
  core_->file = std::move(file);
  core_->fileCaps = std::move(caps);
}

void GstRecorder::checkFolder() {
  if (halted_) return;
  if (!g_file_test(folder_.c_str(), G_FILE_TEST_IS_DIR) || !g_file_test(files_.back().c_str(), G_FILE_TEST_EXISTS))
    fail("folder_removed", files_.back() + " is gone");
}

std::shared_ptr<GstMp4File> GstRecorder::halt() {
  if (halted_) return nullptr;
  halted_ = true;
  folderWatch_.cancel();
  if (tap_) tap_->detach();
  std::lock_guard<std::mutex> lock(core_->mutex);
  core_->stopped = true;
  core_->pending.clear();
  core_->pendingCaps.reset();
  core_->fileCaps.reset();
  return std::exchange(core_->file, nullptr);
}

void GstRecorder::fail(const std::string& code, const std::string& detail) {
  if (halted_ || !started_) return;
  if (auto file = halt()) file->abort();
  log(LogLevel::kWarning, "recording stopped: " + code + " (" + detail + ")");
  failures_.emit(code);
}

Task<void> GstRecorder::stop() {
  auto self = shared_from_this();
  if (!started_) co_return;
  auto file = halt();
  if (file) co_await file->finish();
  if (opened_ == 0) {
    // No key frame ever came: the empty file made at the start goes.
    g_remove(path_.c_str());
    files_.clear();
  }
}

}  // namespace vx::webrtc::gst
