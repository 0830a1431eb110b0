// SPDX-License-Identifier: GPL-3.0-or-later
// IdListField: an editable list of device IDs (the allow and block lists):
// a label over a text area of two to three visible lines showing the IDs in
// groups of three, one per line, with a hint while empty. When editing is
// completed (the area loses the focus) its text is split at line breaks,
// commas and semicolons, every piece is reduced to its digits, only pieces
// of exactly nine digits remain, duplicates go (the first stays), and the
// result is handed on. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

class IdListField : public Gtk::Box {
 public:
  using Changed = std::function<void(std::vector<std::string>)>;

  explicit IdListField(Changed changed);

  void setLabel(const std::string& label);
  void setHint(const std::string& hint) { hint_.set_text(hint); }
  // Shows the list, unless the user is editing the area.
  void setIds(const std::vector<std::string>& ids);
  // The area's text as it stands.
  std::string text() const;
  void setText(const std::string& text);
  // Ends the editing as losing the focus does.
  void commit();

  Gtk::TextView& area() { return view_; }
  Gtk::Label& label() { return label_; }
  Gtk::Label& hint() { return hint_; }

  // The editing rule above, on a text.
  static std::vector<std::string> parse(std::string_view text);
  // IDs grouped by threes, one per line.
  static std::string format(const std::vector<std::string>& ids);

 private:
  void updateHint();

  Changed changed_;
  Gtk::Label label_;
  Gtk::Overlay overlay_;
  Gtk::ScrolledWindow scroller_;
  Gtk::TextView view_;
  Gtk::Label hint_;
};

}  // namespace vx
