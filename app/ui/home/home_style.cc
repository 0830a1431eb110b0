// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/home/home_style.h"

#include "app/theme/vx_style_rules.h"

namespace vx {

namespace {

// Keeps the style rules for the home widgets in one string and hands them to the shared installer.
// A rule takes effect through the class name a widget adds to its style context, so a class
// renamed on one side silently loses its look. Colours are written as @vx_ names, which GTK looks
// up among the defined colours. The hover rule needs both classes on the same widget, as the
// device card arranges for its warning box.
constexpr const char* kCss = R"css(
.vx-home-caption { font-size: 12px; color: @vx_text_muted; }
.vx-home-password { font-family: "Sora", sans-serif; font-size: 16px; letter-spacing: 2.4px; color: @vx_text; }
.vx-home-empty { font-size: 13px; color: @vx_text_muted; }
.vx-contact-row { border-top: 1px solid alpha(@vx_outline, 0.6); }
.vx-contact-name { font-size: 13px; font-weight: 500; color: @vx_text; }
.vx-contact-meta { font-size: 11px; color: @vx_text_muted; }
button.vx-text-button:disabled, button.vx-text-button:disabled label { color: @vx_text_muted; }
.vx-warning-box.vx-clickable:hover { border-color: @vx_warn_text; }
.vx-sheet-content { background-color: transparent; }
.vx-sheet-id { font-family: "Sora", sans-serif; font-size: 18px; font-weight: 700; color: @vx_id_text; }
entry.vx-sheet-password { font-family: "Sora", sans-serif; font-size: 18px; font-weight: 600; letter-spacing: 3px; }
.vx-sheet-refusal { font-size: 12px; color: @vx_danger_red; }
.vx-sheet-waiting { font-size: 12px; color: @vx_text_muted; }
.vx-switch-note { font-size: 11px; color: @vx_text_muted; }
.vx-dense-switch switch { min-height: 20px; min-width: 36px; }
.vx-dense-switch switch slider { min-height: 16px; min-width: 16px; }
.vx-invitation-text { font-size: 13px; color: @vx_text; }
.vx-request-name { font-size: 14px; font-weight: 600; color: @vx_text; }
.vx-request-countdown { font-size: 12px; color: @vx_text_muted; }
.vx-observer-notice { font-size: 13px; color: @vx_text; }
.vx-choice-row label { font-size: 14px; color: @vx_text; }
.vx-hosted-name { font-size: 13px; font-weight: 600; color: @vx_text; }
.vx-hosted-meta { font-size: 11px; color: @vx_text_muted; }
)css";

}  // namespace

void HomeStyle::install() {
  // The flag outlives the call, so each widget's constructor can call install() without knowing
  // whether another came first.
  static bool installed = false;
  installVxStyleRules(kCss, installed);
}

}  // namespace vx
