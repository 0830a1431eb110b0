// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/home/connect_sheet.h"

#include "app/l10n/l10n_keys.h"
#include "app/state/app_controller.h"
#include "app/ui/home/connect_sheet_panel.h"
#include "app/ui/home/connect_trackers.h"
#include "app/ui/home/session_outcome_watch.h"
#include "app/ui/session/session_texts.h"
#include "base/scheduler.h"
#include "protocol/vx_ids.h"

namespace vx {

namespace k = L10nKey;

namespace {

// Surrounding white space is not part of a password.
std::string trimmed(const std::string& text) {
  const char* space = " \t\r\n";
  const auto first = text.find_first_not_of(space);
  // Blank text has to return here, since substr() throws when its start is npos.
  if (first == std::string::npos) return "";
  // For "  ab c \n" the first kept index is 2 and the last is 5, so 5 - 2 + 1 = 4 characters
  // remain: "ab c". Inner spaces survive.
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Ends an attempt the supporter gave up and forgets it.
Task<void> abandon(std::shared_ptr<AppController> controller, std::shared_ptr<SessionEngine> engine) {
  // An engine already in a final phase is not ended a second time, but it is still removed. Both
  // pointers are taken by value, which keeps the objects alive while end() is awaited.
  if (!isFinal(engine->phase())) co_await engine->end("ended_by_client");
  controller->sessions().removeSession(engine);
}

}  // namespace

ConnectSheet::ConnectSheet(std::shared_ptr<AppController> controller, LocaleState& locale, WindowOf window,
                           OpenSession openSession)
    : controller_(std::move(controller)),
      locale_(locale),
      window_(std::move(window)),
      openSession_(std::move(openSession)) {}

// Marks the tokens handed out by show() as dead, so suspended coroutines and posted callbacks stop
// before using this object.
ConnectSheet::~ConnectSheet() { lifetime_.end(); }

Task<void> ConnectSheet::show(ConnectSheetRequest request) { return run(this, lifetime_.token(), std::move(request)); }

// Static, with the object passed beside its token: the coroutine can resume after the sheet's
// owner is gone, and then `self` must not be used. The checks run from cheapest outcome to the
// sheet: an open session, the own ID, the password-free path, a remembered password, then asking.
Task<void> ConnectSheet::run(ConnectSheet* self, WeakToken alive, ConnectSheetRequest request) {
  auto controller = self->controller_;
  // Normalized once, so the session lookup, the own-ID comparison and the password lookup all use
  // the same form.
  const std::string id = VxIds::normalize(request.id);
  if (auto open = controller->sessions().sessionTo(id)) {
    if (self->openSession_) self->openSession_(open);
    co_return;
  }
  if (id == controller->identity().vxId()) {
    if (Gtk::Window* window = self->window_()) showVxSnack(*window, self->locale_.l10n()[k::idIsOwn]);
    co_return;
  }
  const bool trusted = request.contact && request.contact->trusted && controller->account().isLoggedIn();

  // Attempts are built before the co_await: GCC 12 destroys braced
  // temporaries inside one twice.
  if (!request.initialPassword && controller->account().canControlWithoutPassword(id)) {
    Attempt attempt{id, "", request.rights, /*trusted=*/true, false, std::nullopt, {}};
    co_await go(self, alive, std::move(attempt));
    co_return;
  }
  if (!trusted && !request.initialPassword) {
    auto remembered = co_await controller->store()->loadRemotePassword(id);
    // Loading suspended the coroutine, so both the owner and its window have to be checked again
    // before going on.
    if (!alive.alive() || !self->window_()) co_return;
    if (remembered && !remembered->empty()) {
      // Marked as remembered so that go() follows this password to its outcome as well.
      Attempt attempt{id, *remembered, request.rights, false, /*remember=*/true, std::nullopt, {}};
      co_await go(self, alive, std::move(attempt));
      co_return;
    }
  }
  co_await openSheet(self, alive, std::move(request), trusted);
}

Task<void> ConnectSheet::openSheet(ConnectSheet* self, WeakToken alive, ConnectSheetRequest request, bool trusted) {
  Gtk::Window* window = self->window_();
  if (!window) co_return;
  const L10n& l10n = self->locale_.l10n();
  const std::string id = VxIds::normalize(request.id);
  ConnectSheetPanel::Model model;
  model.title = request.contact ? request.contact->name : l10n[k::controlDevice];
  model.groupedId = VxIds::format(id);
  model.trusted = trusted;
  model.initialPassword = request.initialPassword.value_or("");
  auto rights = request.rights;
  VxDialogBuilder build = [self, alive, model, &l10n, id, rights, trusted](const VxDialogHandle& handle) {
    auto panel = std::make_unique<ConnectSheetPanel>(model, l10n, nullptr);
    ConnectSheetPanel* raw = panel.get();
    // The panel has its own token because it can disappear while the sheet's owner and the attempt
    // live on. Each reporter below checks it before using the raw pointer.
    WeakToken panelAlive = raw->token();
    auto onBusy = [raw, panelAlive](bool busy) {
      if (panelAlive.alive()) raw->setBusy(busy);
    };
    auto onRefused = [raw, panelAlive](const std::string& text, bool retype) {
      if (panelAlive.alive()) raw->showRefusal(text, retype);
    };
    auto onWaiting = [raw, panelAlive](const std::string& text) {
      if (panelAlive.alive()) raw->showWaiting(text);
    };
    // Set after the panel exists so that the busy reporter can name it.
    ConnectSheetPanel::Submit submit = [self, alive, id, rights, trusted, handle, onBusy, onRefused, onWaiting, raw,
                                        panelAlive](const std::string& password, bool remember) {
      if (!alive.alive()) return;
      auto asked = rights;
      // `asked` is a copy, so a second try starts from the original rights and does not add the
      // recording right twice. Unset rights are filled with the defaults first; otherwise the list
      // would hold the recording right alone.
      if (panelAlive.alive() && raw->askRecording()) {
        if (!asked) asked = SessionDirectory::defaultRights();
        asked->push_back(SessionRight::record);
      }
      // The button's callback cannot wait, so the attempt runs detached and carries the token and
      // reporters it needs.
      spawn(go(self, alive, Attempt{id, password, asked, trusted, remember, handle, onBusy, onRefused, onWaiting}),
            "connect failed: ");
    };
    panel->setSubmit(std::move(submit));
    return panel;
  };
  co_await showVxSheet(*window, std::move(build));
}

// Runs one attempt in two forms. Without a sheet, the session is shown as soon as the engine
// exists. With a sheet, the panel stays busy and the first outcome is passed to onAnswer().
Task<void> ConnectSheet::go(ConnectSheet* self, WeakToken alive, Attempt attempt) {
  if (!alive.alive()) co_return;
  // Copied out first: the sheet's owner may go while the connection starts.
  auto controller = self->controller_;
  auto open = self->openSession_;
  auto windowOf = self->window_;
  LocaleState& locale = self->locale_;
  const std::string password = trimmed(attempt.password);
  // Blank input on the password path ends here, before the busy flag is set, so the panel stays as
  // it was. The trusted path goes on with an empty password.
  if (!attempt.trusted && password.empty()) co_return;

  auto busy = [&attempt](bool on) {
    if (attempt.onBusy) attempt.onBusy(on);
  };
  busy(true);
  std::shared_ptr<SessionEngine> engine;
  try {
    std::string kind = attempt.trusted ? "trusted" : "session";
    engine = co_await controller->sessions().connectTo(attempt.id, password, kind, attempt.rights);
  } catch (const std::exception&) {
    // Reported below with the fixed text.
  }
  // A thrown exception and a null result both end up here. The busy flag is cleared before the
  // owner check because its reporter guards itself with the panel's token.
  if (!engine) {
    busy(false);
    if (!alive.alive()) co_return;
    if (Gtk::Window* window = windowOf()) showVxSnack(*window, locale.l10n()[k::somethingWentWrong]);
    co_return;
  }
  // Tracking starts before the owner check, so the outcome for the password or the trusted access
  // is still followed when the screen has gone.
  if (!attempt.trusted && attempt.remember) trackRememberedPassword(controller, engine, attempt.id, password);
  if (attempt.trusted) trackTrustedRefusal(controller, engine, attempt.id);
  if (!alive.alive()) co_return;
  if (!attempt.sheet) {
    if (open) open(engine);
    co_return;
  }
  if (attempt.onWaiting) attempt.onWaiting(locale.l10n()[k::sessionWaitingAcceptance]);
  // Held weakly so that the waiting callback does not itself keep the engine alive; it is locked
  // only for the posted turn.
  std::weak_ptr<SessionEngine> weak = engine;
  SessionOutcomeWatch::start(
      engine,
      [self, alive, attempt, weak](SessionOutcomeWatch::Outcome outcome, const SessionEngine&) {
        // Decided inside the engine's notification: acted on once it is
        // over, holding the engine (the shell drops ended sessions that no
        // page shows meanwhile).
        currentScheduler()->post([self, alive, attempt, engine = weak.lock(), outcome] {
          if (engine && alive.alive())
            onAnswer(self, attempt, engine, outcome == SessionOutcomeWatch::Outcome::connected);
        });
      },
      /*acceptedCounts=*/true);
}

// Reached only for attempts that have a sheet, since go() returns earlier without one; that is why
// the handle is used unchecked.
void ConnectSheet::onAnswer(ConnectSheet* self, const Attempt& attempt, const std::shared_ptr<SessionEngine>& engine,
                            bool accepted) {
  auto controller = self->controller_;
  // Tested before the answer itself: a host that accepts after the sheet was closed gets its
  // session ended, not opened.
  if (!attempt.sheet->open()) {
    // The sheet was closed while the host was deciding: abandoned.
    spawn(abandon(controller, engine), "connect abandon failed: ");
    return;
  }
  if (accepted) {
    attempt.sheet->close(1);
    if (self->openSession_) self->openSession_(engine);
    return;
  }
  // Refused or failed before the host accepted: said in the sheet, which
  // keeps its inputs for another try.
  const L10n& l10n = self->locale_.l10n();
  // The trusted path has no password field to retype, so there the same reason gets the general
  // error text.
  const bool wrongPassword = engine->reason() == std::optional<std::string>("bad_password") && !attempt.trusted;
  const std::string text =
      wrongPassword ? l10n[k::wrongPasswordTryAgain]
                    : session_texts::errorText(l10n, engine->reason(), engine->errorCode(), engine->retryAfter());
  controller->sessions().removeSession(engine);
  // Lifted before the refusal is shown, because the panel ignores Connect and Enter while busy and
  // the supporter may try again.
  if (attempt.onBusy) attempt.onBusy(false);
  if (attempt.onRefused) attempt.onRefused(text, wrongPassword);
}

}  // namespace vx
