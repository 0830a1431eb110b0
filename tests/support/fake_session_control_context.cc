// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fake_session_control_context.h"

#include <stdexcept>

#include "base/completer.h"
#include "base/scheduler.h"

namespace vx::test {

// Plays the engine for the control protocol: requests become lines in trail, state changes apply
// to session, and frames go to sentFrames and on to deliver. The asynchronous requests record
// first and then yield through a zero delay, so the line is there before the caller resumes.
FakeSessionControlContext::FakeSessionControlContext(SessionRole role) {
  session.role = role;
  session.controlOpen = true;
}

std::vector<std::string> FakeSessionControlContext::trailOf(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& line : trail)
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}

void FakeSessionControlContext::updateState(const std::function<void(SessionState&)>& change) {
  // A full copy is needed because change edits session in place; comparing the two shows which
  // fields moved. Setting viewOnly from false to true adds "state viewOnly true" and "notify";
  // setting it to true again adds only "notify".
  const SessionState before = session;
  change(session);
  if (session.rights != before.rights) trail.push_back("state rights " + joinRightNames(session.rights));
  if (session.viewOnly != before.viewOnly)
    trail.push_back(std::string("state viewOnly ") + (session.viewOnly ? "true" : "false"));
  if (session.screens != before.screens) trail.push_back("state screens " + std::to_string(session.screens.size()));
  if (session.screenIndex != before.screenIndex)
    trail.push_back("state screenIndex " + std::to_string(session.screenIndex));
  if (session.quality != before.quality) trail.push_back("state quality " + std::string(toName(session.quality)));
  trail.push_back("notify");
}

Task<void> FakeSessionControlContext::switchScreen(std::int64_t index) {
  trail.push_back("switchScreen " + std::to_string(index));
  co_await delay(Duration(0));
}

Task<void> FakeSessionControlContext::applyQuality(QualityMode mode) {
  trail.push_back("applyQuality " + std::string(toName(mode)));
  co_await delay(Duration(0));
}

Task<void> FakeSessionControlContext::end(std::string reason, bool notifyRemote) {
  trail.push_back("end " + reason + (notifyRemote ? " true" : " false"));
  co_await delay(Duration(0));
}

void FakeSessionControlContext::publishEvent(SessionEvent event) {
  // Only the event's name is kept, not its contents.
  trail.push_back("event " + std::string(sessionEventName(event)));
}

void FakeSessionControlContext::emitScreenshot(const Bytes& png) {
  trail.push_back("screenshot " + std::to_string(png.size()));
  screenshots.push_back(png);
}

void FakeSessionControlContext::notifyObservers() { trail.push_back("notify"); }

Task<void> FakeSessionControlContext::sendControlFrame(Bytes frame) {
  // Raised before recording, so a failed frame is neither in sentFrames nor delivered.
  if (failSends) throw std::runtime_error(*failSends);
  sentFrames.push_back(frame);
  if (deliver) {
    // The posted task holds its own copies of deliver and the frame, so replacing deliver
    // afterwards does not redirect a frame already on its way.
    currentScheduler()->post([to = deliver, frame]() { to(frame); });
  }
  co_await delay(Duration(0));
}

}  // namespace vx::test
