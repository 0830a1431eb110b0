// SPDX-License-Identifier: GPL-3.0-or-later
// bench_session_media: screen video through two peer connections of the
// GStreamer stack in one process, on the X server named by $DISPLAY, with a
// busy screen (rectangles of changing colours drawn with Xlib). For each
// mode it reports the connect time, the frames shown per second, the
// capture-to-shown latency (a probe square changes colour on the X screen;
// the time until the client's renderer shows that colour) and the CPU per
// thread; then the same for a plain ximagesrc ! x264enc ! avdec_h264
// pipeline without WebRTC, the floor.
// A "capped" case runs the 1080p session twice, with fixed parameters and
// following the client's feedback, meant for a shaped link. An "idle" case shows the same session on a still desktop:
// the bit rate sent, the frames shown and the CPU. Usage:
//   bench_session_media [--seconds=10] [--cases=webrtc1080,webrtc720,smooth,capped,idle,floor1080,floor720]
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <sys/resource.h>
#include <unistd.h>

#include <dirent.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/services/session/link_feedback.h"
#include "app/services/session/quality_profile.h"
#include "app/services/session/session_stats_collector.h"
#include "app/services/webrtc/gst/gst_webrtc_stack.h"
#include "base/scheduler.h"
#include "base/timer.h"
#include "bench/measures.h"
#include "tests/support/loop.h"
#include "tests/support/webrtc_loopback_pair.h"
// Last: Xlib's macros.
#include "bench/screen_probe.h"

namespace {

using namespace std::chrono_literals;
using namespace vx::webrtc;
using vx::bench::ScreenProbe;

std::int64_t nowUs() { return g_get_monotonic_time(); }

// CPU time (ticks) per thread name, from /proc/self/task/*/stat.
std::map<std::string, long> threadTicks() {
  std::map<std::string, long> out;
  DIR* d = opendir("/proc/self/task");
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream f(std::string("/proc/self/task/") + e->d_name + "/stat");
    std::string s((std::istreambuf_iterator<char>(f)), {});
    const auto open = s.find('('), close = s.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::string name = s.substr(open + 1, close - open - 1);
    std::istringstream rest(s.substr(close + 2));
    std::vector<std::string> fields((std::istream_iterator<std::string>(rest)), {});
    if (fields.size() < 13) continue;
    // Digits in thread names (queue3:src) vary from run to run: group them.
    std::string group;
    for (char c : name) group += std::isdigit(static_cast<unsigned char>(c)) ? '#' : c;
    out[group] += std::stol(fields[11]) + std::stol(fields[12]);
  }
  closedir(d);
  return out;
}

struct Result {
  std::string name;
  double connectMs = 0;
  double fps = 0;
  std::vector<double> latency;
  double cpuPercent = 0;
  std::vector<std::pair<std::string, double>> threads;
  std::string note;
};

// Runs the busy screen and probes for seconds; counts frames with frames().
template <typename F>
void measure(ScreenProbe& screen, int seconds, F frames, Result& r) {
  vx::test::runLoopFor(1000ms);  // settle
  const auto ticks0 = threadTicks();
  const double cpu0 = vx::bench::selfCpuSeconds();
  const std::uint64_t f0 = frames();
  const std::int64_t t0 = nowUs();
  screen.take();
  auto busy = vx::Timer::periodic(33ms, [&] { screen.busy(); });
  auto probe = vx::Timer::periodic(250ms, [&] { screen.probe(); });
  vx::test::runLoopFor(std::chrono::seconds(seconds));
  const double elapsed = (nowUs() - t0) / 1e6;
  r.fps = (frames() - f0) / elapsed;
  r.cpuPercent = (vx::bench::selfCpuSeconds() - cpu0) / elapsed * 100.0;
  const long hz = sysconf(_SC_CLK_TCK);
  for (auto& [name, t] : threadTicks()) {
    auto it = ticks0.find(name);
    const double pct = (t - (it == ticks0.end() ? 0 : it->second)) / static_cast<double>(hz) / elapsed * 100.0;
    if (pct >= 1.0) r.threads.push_back({name, pct});
  }
  std::sort(r.threads.begin(), r.threads.end(), [](auto& a, auto& b) { return a.second > b.second; });
  r.latency = screen.take();
}

// The bytes of sent video so far (the largest outbound video stream).
double videoBytesSent(PeerConnection& pc) {
  auto reports = vx::test::await(pc.getStats());
  double best = 0;
  for (const auto& r : reports)
    if (r.type == "outbound-rtp" && r.values.value("kind", "") == "video")
      best = std::max(best, r.values.value("bytesSent", 0.0));
  return best;
}

// The host's side of the link adaptation as the session engine runs it:
// once a second the host's statistics, the client's feedback in them, the
// estimate, and new encoder parameters when the target moved.
class Adaptation {
 public:
  Adaptation(PeerConnection& host, RtpSender& sender, vx::QualityProfile profile)
      : host_(host), sender_(sender), profile_(profile), link_(profile.maxBitrate, profile.maxFramerate) {
    timer_ = vx::Timer::periodic(1000ms, [this] { vx::spawn(tick(), "adaptation: "); });
  }
  const vx::LinkEstimator::Target& target() const { return link_.target(); }
  int lowestKbps = 1 << 30;

 private:
  vx::Task<void> tick() {
    auto reports = co_await host_.getStats();
    stats_ = collector_.collect(stats_, reports, vx::nowMonotonicMicros());
    auto feedback = vx::linkFeedback(reports, stats_.kbps);
    if (!feedback) co_return;
    const auto before = link_.target();
    const auto after = link_.update(*feedback);
    lowestKbps = std::min<int>(lowestKbps, static_cast<int>(after.bitrate / 1000));
    if (after == before) co_return;
    RtpParameters p = sender_.parameters();
    vx::applyQualityProfile(p, vx::limitedTo(profile_, after));
    co_await sender_.setParameters(std::move(p));
  }

  PeerConnection& host_;
  RtpSender& sender_;
  vx::QualityProfile profile_;
  vx::LinkEstimator link_;
  vx::SessionStatsCollector collector_;
  vx::SessionStats stats_;
  vx::Timer timer_;
};

Result runWebRtc(ScreenProbe& screen, const std::string& name, DisplayMediaOptions opts, RtpEncoding enc, int seconds,
                 bool adapt = false) {
  Result r;
  r.name = name;
  gst::GstWebRtcStack stack;
  vx::test::WebRtcLoopbackPair pair(stack);
  const std::int64_t t0 = nowUs();
  pair.negotiate(opts);
  if (!pair.waitConnected()) throw std::runtime_error("not connected");
  r.connectMs = (nowUs() - t0) / 1000.0;
  vx::test::await(pair.hostSender->setParameters(RtpParameters{{enc}}));
  auto sub = pair.renderer->observe([&] {
    if (auto f = pair.renderer->currentFrame()) screen.check(f->pixels->data(), f->stride, f->width);
  });
  std::unique_ptr<Adaptation> adaptation;
  if (adapt)
    adaptation = std::make_unique<Adaptation>(*pair.host, *pair.hostSender,
                                              vx::QualityProfile{*enc.maxBitrate, *enc.minBitrate, 30.0, 1.0});
  const double bytes0 = videoBytesSent(*pair.host);
  const std::int64_t t0Sent = nowUs();
  measure(screen, seconds, [&] { return pair.renderer->framesRendered(); }, r);
  char note[200];
  std::snprintf(note, sizeof note, "sent %.0f kbit/s",
                (videoBytesSent(*pair.host) - bytes0) * 8 / 1000 / ((nowUs() - t0Sent) / 1e6));
  r.note = note;
  if (adaptation) {
    std::snprintf(note, sizeof note, "; adaptation: lowest %d kbit/s, at the end %lld kbit/s %.0f fps scale %.1f",
                  adaptation->lowestKbps, static_cast<long long>(adaptation->target().bitrate / 1000),
                  adaptation->target().maxFramerate, adaptation->target().scaleDown);
    r.note += note;
  }
  return r;
}

Result runFloor(ScreenProbe& screen, const std::string& name, int fps, int width, int height, int seconds) {
  Result r;
  r.name = name;
  std::string desc = "ximagesrc use-damage=false startx=0 starty=0 endx=" + std::to_string(width - 1) +
                     " endy=" + std::to_string(height - 1) + " ! video/x-raw,framerate=" + std::to_string(fps) +
                     "/1 ! queue leaky=downstream max-size-buffers=2 ! videoconvert ! video/x-raw,format=I420 ! "
                     "x264enc tune=zerolatency speed-preset=ultrafast bitrate=12000 key-int-max=60 ! h264parse ! "
                     "avdec_h264 ! videoconvert ! video/x-raw,format=BGRx ! appsink name=sink sync=false "
                     "max-buffers=1 drop=true";
  GError* err = nullptr;
  GstElement* pipeline = gst_parse_launch(desc.c_str(), &err);
  if (!pipeline) throw std::runtime_error(err ? err->message : "parse");
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
  static std::atomic<std::uint64_t> frames{0};
  frames = 0;
  vx::bench::probeAppSink(sink, screen, frames);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  measure(screen, seconds, [] { return frames.load(); }, r);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(sink);
  gst_object_unref(pipeline);
  return r;
}

// A still desktop: what the host sends and both sides spend while nothing
// on the screen changes (after the first seconds of the picture settling).
void runIdle(ScreenProbe& screen, int seconds) {
  gst::GstWebRtcStack stack;
  vx::test::WebRtcLoopbackPair pair(stack);
  DisplayMediaOptions full;
  full.frameRate = 30;
  pair.negotiate(full);
  if (!pair.waitConnected()) throw std::runtime_error("not connected");
  vx::test::await(pair.hostSender->setParameters(RtpParameters{{RtpEncoding{12000000, 2000000, 30.0, 1.0}}}));
  screen.desktop(1920, 1080);
  vx::test::runLoopFor(3000ms);
  const auto ticks0 = threadTicks();
  const double cpu0 = vx::bench::selfCpuSeconds();
  const double bytes0 = videoBytesSent(*pair.host);
  const std::uint64_t f0 = pair.renderer->framesRendered();
  const std::int64_t t0 = nowUs();
  vx::test::runLoopFor(std::chrono::seconds(seconds));
  const double elapsed = (nowUs() - t0) / 1e6;
  const double kbps = (videoBytesSent(*pair.host) - bytes0) * 8 / 1000 / elapsed;
  std::printf("idle desktop 1920x1080 (both peers)  sent %7.1f kbit/s  frames shown %5.1f/s  cpu %5.1f %%\n", kbps,
              (pair.renderer->framesRendered() - f0) / elapsed, (vx::bench::selfCpuSeconds() - cpu0) / elapsed * 100);
  const long hz = sysconf(_SC_CLK_TCK);
  std::vector<std::pair<std::string, double>> threads;
  for (auto& [name, t] : threadTicks()) {
    auto it = ticks0.find(name);
    const double pct = (t - (it == ticks0.end() ? 0 : it->second)) / static_cast<double>(hz) / elapsed * 100.0;
    if (pct >= 0.5) threads.push_back({name, pct});
  }
  std::sort(threads.begin(), threads.end(), [](auto& a, auto& b) { return a.second > b.second; });
  std::printf("    threads:");
  for (std::size_t i = 0; i < threads.size() && i < 8; ++i)
    std::printf(" %s %.1f%%", threads[i].first.c_str(), threads[i].second);
  std::printf("\n");
}

void print(const Result& r) {
  std::vector<double> l = r.latency;
  std::sort(l.begin(), l.end());
  double avg = 0;
  for (double v : l) avg += v;
  if (!l.empty()) avg /= l.size();
  auto at = [&](double q) { return l.empty() ? 0 : l[std::min(l.size() - 1, static_cast<std::size_t>(q * l.size()))]; };
  std::printf(
      "%-34s connect %6.0f ms  fps %5.1f  latency avg %5.1f ms p50 %5.1f p95 %5.1f max %5.1f (n=%zu)  cpu %5.1f %%\n",
      r.name.c_str(), r.connectMs, r.fps, avg, at(0.5), at(0.95), l.empty() ? 0 : l.back(), l.size(), r.cpuPercent);
  std::printf("    threads:");
  for (std::size_t i = 0; i < r.threads.size() && i < 8; ++i)
    std::printf(" %s %.0f%%", r.threads[i].first.c_str(), r.threads[i].second);
  std::printf("\n");
  if (!r.note.empty()) std::printf("    %s\n", r.note.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 10;
  std::string cases = "webrtc1080,webrtc720,smooth,idle,floor1080,floor720";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::atoi(argv[i] + 10);
    if (std::strncmp(argv[i], "--cases=", 8) == 0) cases = argv[i] + 8;
  }
  auto wanted = [&](const char* name) { return cases.find(name) != std::string::npos; };
  gst_init(&argc, &argv);
  try {
    ScreenProbe screen(1500, 800, 300, 200);
    DisplayMediaOptions full;
    full.frameRate = 30;
    if (wanted("webrtc1080"))
      print(runWebRtc(screen, "webrtc 1920x1080@30 (12 Mbit/s)", full, RtpEncoding{12000000, 2000000, 30.0, 1.0},
                      seconds));
    DisplayMediaOptions hd;
    hd.frameRate = 60;
    hd.region = CaptureRegion{0, 0, 1280, 720};
    if (wanted("webrtc720"))
      print(runWebRtc(screen, "webrtc 1280x720@60 (8 Mbit/s)", hd, RtpEncoding{8000000, 1000000, 60.0, 1.0}, seconds));
    // "Smooth" as a session switches to it: the screen captured for the
    // default mode (1080p, 30 frames per second), then 60 frames per second
    // scaled down by 1.5.
    if (wanted("smooth"))
      print(
          runWebRtc(screen, "webrtc 1080p->720p@60 (Smooth)", full, RtpEncoding{8000000, 1000000, 60.0, 1.5}, seconds));
    // Through a capped link (run the bench in a network namespace whose
    // loopback is shaped, see docs/performance.md): the sender as it was,
    // then following the client's feedback.
    if (wanted("capped")) {
      print(
          runWebRtc(screen, "capped link, fixed 12 Mbit/s", full, RtpEncoding{12000000, 2000000, 30.0, 1.0}, seconds));
      print(runWebRtc(screen, "capped link, adapting", full, RtpEncoding{12000000, 2000000, 30.0, 1.0}, seconds, true));
    }
    if (wanted("idle")) runIdle(screen, seconds);
    if (wanted("floor1080")) print(runFloor(screen, "floor 1920x1080@30 (no WebRTC)", 30, 1920, 1080, seconds));
    if (wanted("floor720")) print(runFloor(screen, "floor 1280x720@60 (no WebRTC)", 60, 1280, 720, seconds));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_session_media: %s\n", e.what());
    return 1;
  }
  return 0;
}
