// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/shell/shell_style.h"

#include "app/theme/vx_style_rules.h"

namespace vx {

namespace {

// Letter spacing is left out of the capitals heading: a GTK 3 label with a
// positive spacing measures twice its height (see the interface notes).
constexpr const char* kCss = R"css(
.vx-sidebar { background-color: @vx_surface; border-right: 1px solid @vx_outline; }
.vx-sidebar-name { font-family: "Sora", sans-serif; font-size: 15px; font-weight: 600; color: @vx_text; }
button.vx-side-item { background-image: none; background-color: transparent; border: none; box-shadow: none;
  border-radius: 8px; padding: 8px 10px; min-height: 20px; outline-width: 0; }
button.vx-side-item:hover { background-color: alpha(@vx_selection, 0.55); }
button.vx-side-item.vx-selected { background-color: @vx_selection; }
button.vx-side-item .vx-side-label { font-size: 13px; font-weight: 400; color: alpha(@vx_text, 0.8); }
button.vx-side-item .vx-icon { color: alpha(@vx_text, 0.8); }
button.vx-side-item.vx-selected .vx-side-label { color: @vx_brand_blue; font-weight: 600; }
button.vx-side-item.vx-selected .vx-icon { color: @vx_brand_blue; }
.vx-side-heading { font-size: 10px; font-weight: 600; color: @vx_text_muted; }
.vx-sidebar-footer { border-top: 1px solid @vx_outline; }
.vx-status-label, .vx-version { font-size: 11px; color: @vx_text_muted; }
.vx-nav-bar { border-top: 1px solid @vx_outline; }
button.vx-nav-item { background-image: none; background-color: transparent; border: none; box-shadow: none; }
button.vx-nav-item .vx-icon { color: @vx_text_muted; }
button.vx-nav-item.vx-selected .vx-nav-pill { background-color: @vx_selection; border-radius: 16px; }
button.vx-nav-item.vx-selected .vx-icon { color: @vx_brand_blue; }
.vx-page-title { font-family: "Sora", sans-serif; font-size: 20px; font-weight: 600; color: @vx_text; }
.vx-password-text { font-family: "Sora", sans-serif; font-size: 22px; font-weight: 700; color: @vx_text; }
.vx-error-text { color: @vx_danger_red; font-size: 12px; }
)css";

}  // namespace

// Passes one constant style sheet to installVxStyleRules with a flag that lasts for the whole
// program, so repeated calls share one record. The rules match by class name: the sidebar adds
// vx-sidebar, vx-side-heading and others to its widgets, so a class renamed here must be renamed
// there too. Order within the sheet matters. The selected and hover rules of a side item weigh the
// same, and the selected one comes later, so a selected item keeps its full background under the
// pointer. The selected label and icon rules win by having one class more.
void ShellStyle::install() {
  static bool installed = false;
  installVxStyleRules(kCss, installed);
}

}  // namespace vx
