// SPDX-License-Identifier: GPL-3.0-or-later
// A question with two answers: QuestionPanel shows a title, a text and two
// buttons, the second (an outlined button, then a filled one, red when the
// answer destroys something) at the right; askQuestion shows it and
// completes with the answer: true for the second button, false for the
// first, none when the dialog was dismissed. Main thread only.
#pragma once

#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <memory>
#include <optional>
#include <string>

#include "app/theme/vx_presentation.h"
#include "app/ui/common/vx_button.h"
#include "app/ui/common/vx_dialog_panel.h"
#include "app/ui/common/vx_ghost_button.h"
#include "base/task.h"

namespace vx {

class QuestionPanel : public VxDialogPanel {
 public:
  static constexpr int kNo = 0;
  static constexpr int kYes = 1;

  QuestionPanel(const std::string& title, const std::string& text, const std::string& no, const std::string& yes,
                bool destructive, VxDialogHandle handle);

  VxGhostButton& noButton() { return no_; }
  VxButton& yesButton() { return *yes_; }

 private:
  VxDialogHandle handle_;
  Gtk::Label text_;
  VxGhostButton no_;
  std::unique_ptr<VxButton> yes_;
};

Task<std::optional<bool>> askQuestion(Gtk::Window& window, std::string title, std::string text, std::string no,
                                      std::string yes, bool destructive);

}  // namespace vx
