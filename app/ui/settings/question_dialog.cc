// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/settings/question_dialog.h"

#include "app/ui/common/vx_danger_button.h"
#include "app/ui/common/vx_primary_button.h"

namespace vx {

QuestionPanel::QuestionPanel(const std::string& title, const std::string& text, const std::string& no,
                             const std::string& yes, bool destructive, VxDialogHandle handle)
    : VxDialogPanel(title, 380), handle_(std::move(handle)), text_(text), no_(no, [this] { handle_.close(kNo); }) {
  set_name("vx-question-dialog");
  text_.set_xalign(0);
  text_.set_line_wrap(true);
  // With wrapping on, a natural width of one character keeps long text from widening the dialog;
  // the label fills the width it is given and wraps there.
  text_.set_max_width_chars(1);
  content().pack_start(text_, false, false);
  auto yesAction = [this] { handle_.close(kYes); };
  if (destructive) {
    yes_ = std::make_unique<VxDangerButton>(yes, yesAction);
  } else {
    yes_ = std::make_unique<VxPrimaryButton>(yes, yesAction);
  }
  addAction(no_);
  addAction(*yes_);
  show_all();
}

Task<std::optional<bool>> askQuestion(Gtk::Window& window, std::string title, std::string text, std::string no,
                                      std::string yes, bool destructive) {
  // The builder captures by reference, which holds because the strings are by-value parameters
  // kept in the coroutine frame during the wait below.
  VxDialogBuilder build = [&](const VxDialogHandle& handle) {
    return std::make_unique<QuestionPanel>(title, text, no, yes, destructive, handle);
  };
  const int result = co_await showVxDialog(window, std::move(build));
  if (result == QuestionPanel::kYes) co_return true;
  if (result == QuestionPanel::kNo) co_return false;
  co_return std::nullopt;
}

}  // namespace vx
