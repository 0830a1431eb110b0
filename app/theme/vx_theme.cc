// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/theme/vx_theme.h"

#include <cstdio>
#include <sstream>

#include "app/theme/vx_typography.h"

namespace vx {

namespace {

// Generates the application's GTK stylesheet as one string from a palette. The output has three
// parts in a fixed order: named colour definitions, one class per type style, and the component
// rules, which are the same text for every palette. The components mostly name colours instead of
// spelling them out, so a new palette restyles them through the definitions alone. A theme carries
// a brightness flag beside its seven semantic colours, because some component colours depend on
// the flag and not on the palette. resolveDark() turns a stored mode and the system's setting into
// that flag.
std::string px(double v) {
  char buf[32];
  // %g drops trailing zeros and keeps fractions and signs: 14 gives "14px", 13.5 gives "13.5px"
  // and -0.5 gives "-0.5px". It writes at most six significant digits, so the buffer has ample
  // room.
  std::snprintf(buf, sizeof buf, "%gpx", v);
  return buf;
}

// The semantic colours under their CSS names, for this palette.
void defineColours(std::ostringstream& out, bool dark, const VxSemantic& s) {
  // Writes the fixed colours, taking their names and values straight from the table, so a row
  // added there reaches the CSS without a change here.
  for (const auto& e : VxColors::table()) {
    // The semantic rows are skipped because the table knows only the plain light and dark values,
    // while the palette passed in decides here. Without this line those seven names would be
    // defined twice.
    if (e.semantic) continue;
    // For the rows that get this far both values are equal, so the brand blue comes out as
    // "@define-color vx_brand_blue #0B57D0;" in either brightness.
    out << "@define-color " << e.name << " " << (dark ? e.dark : e.light).css() << ";\n";
  }
  // Pairs each CSS name with a field of the given palette. The pointers borrow from s and are used
  // only within this function. The names must match the semantic rows of the table, since those
  // rows were left out above: a role missing here would leave its @name undefined in the component
  // rules.
  const std::pair<const char*, const VxColor*> roles[] = {
      {"vx_background", &s.background}, {"vx_surface", &s.surface}, {"vx_surface_raised", &s.surfaceRaised},
      {"vx_outline", &s.outline},       {"vx_text", &s.text},       {"vx_text_muted", &s.textMuted},
      {"vx_selection", &s.selection}};
  // With the dark palette the outline becomes "@define-color vx_outline #26355A;". A colour with
  // alpha below 1 would come out in the rgba form, which GTK accepts as well.
  for (const auto& [name, colour] : roles) out << "@define-color " << name << " " << colour->css() << ";\n";
  // Brightness-dependent colours of a few components.
  out << "@define-color vx_ghost_border " << (dark ? "@vx_outline" : "@vx_dot_grey") << ";\n";
  // The two literals equal the raised surface of the dark and the light palette, but they follow
  // only the flag: a palette passed in with other values does not change this fill.
  out << "@define-color vx_id_fill " << (dark ? "#182540" : "#E7F0FF") << ";\n";
  // The dark value is a literal equal to the dark palette's main text, and the light one refers to
  // the fixed navy by name. Text and fill switch on the same flag, so they change together and
  // keep their contrast.
  out << "@define-color vx_id_text " << (dark ? "#E6ECF8" : "@vx_navy") << ";\n";
  // These are the surface colours at 70 % opacity: 19, 30, 51 is the dark surface 0x131E33 in
  // decimal, and 255 three times is the light one. A change to either surface in the colour table
  // has to be repeated here by hand.
  out << "@define-color vx_glass_fill " << (dark ? "rgba(19,30,51,0.7)" : "rgba(255,255,255,0.7)") << ";\n";
}

// Writes one CSS class for each entry of the type scale, so a label gets its font, size, weight
// and colour from a single class name.
void typeScale(std::ostringstream& out) {
  for (const auto& r : VxTypography::scale()) {
    // The family name is quoted so that one containing spaces stays a single name, and sans-serif
    // stands in where the font is not installed. The size goes through px(), which keeps
    // fractional sizes intact.
    out << "." << r.cssClass << " { font-family: \"" << r.family << "\", sans-serif; font-size: " << px(r.size)
        << "; font-weight: " << r.weight << ";";
    // Zero is the CSS default, so the property is written only when it differs. The test is for
    // inequality and not for a positive value, because tighter spacing is negative.
    if (r.letterSpacing != 0) out << " letter-spacing: " << px(r.letterSpacing) << ";";
    // The colour is written as a reference and not as a value, so the type classes follow the
    // palette through the definitions written before them.
    out << " color: " << (r.muted ? "@vx_text_muted" : "@vx_text") << "; }\n";
  }
}

// A raw string, so the quotes around font names need no escaping; the text must not contain the
// closing delimiter. Where two rules are equally specific the later one wins, so the order
// matters. The text button's zero min-height overrides the 40px of the general button because it
// comes later, and the small switch title overrides the normal one in the same way. The icon
// button's rule appears twice, and its padding ends up as 4px, not 6px. A rule moved within the
// text can therefore change how widgets look.
constexpr const char* kComponents = R"CSS(
/* page */
.vx-root, .vx-page { background-color: @vx_background; color: @vx_text; font-family: "Inter", sans-serif; font-size: 14px; }
.vx-canvas { background-color: @vx_surface; }
.vx-muted { color: @vx_text_muted; }
.vx-divider { background-color: alpha(@vx_outline, 0.6); min-height: 1px; min-width: 1px; }
separator { background-color: @vx_outline; }

/* app bar */
.vx-app-bar { background-color: @vx_surface; color: @vx_text; box-shadow: none; border: none; }

/* card */
.vx-card { background-color: @vx_surface; border: 1px solid @vx_outline; border-radius: 12px; }

/* buttons */
button.vx-button { background-image: none; box-shadow: none; text-shadow: none; -gtk-icon-shadow: none;
  min-height: 40px; padding: 0 16px; border-radius: 8px; font-family: "Inter", sans-serif; font-size: 14px;
  font-weight: 600; }
button.vx-button label { font-weight: 600; }
button.vx-primary { background-color: @vx_brand_blue; color: #FFFFFF; border: 1px solid @vx_brand_blue; }
button.vx-primary label { color: #FFFFFF; }
button.vx-primary:hover { background-color: shade(@vx_brand_blue, 1.08); }
button.vx-ghost { background-color: @vx_surface; color: @vx_brand_blue; border: 1px solid @vx_ghost_border; }
button.vx-ghost label { color: @vx_brand_blue; }
button.vx-ghost:hover { background-color: mix(@vx_surface, @vx_selection, 0.55); }
button.vx-danger { background-color: @vx_danger_red; color: #FFFFFF; border: 1px solid @vx_danger_red; }
button.vx-danger label { color: #FFFFFF; }
button.vx-danger.vx-compact { min-height: 32px; padding: 0 12px; }
button.vx-accept { background-color: @vx_success_green; color: #FFFFFF; border: 1px solid @vx_success_green; }
button.vx-accept label { color: #FFFFFF; }
button.vx-text-button { background-image: none; background-color: transparent; border: none; box-shadow: none;
  color: @vx_brand_blue; border-radius: 8px; font-size: 13px; font-weight: 500; padding: 4px 8px; min-height: 0; }
button.vx-text-button label { color: @vx_brand_blue; font-weight: 500; }
button.vx-button:disabled { opacity: 0.45; }
button.vx-button:disabled label { color: inherit; }

/* text input */
entry.vx-input { background-image: none; background-color: @vx_surface; color: @vx_text; border: 1px solid @vx_outline;
  border-radius: 8px; padding: 12px; box-shadow: none; font-family: "Inter", sans-serif; font-size: 14px; min-height: 0; }
entry.vx-input:focus { border: 1px solid @vx_brand_blue; box-shadow: inset 0 0 0 1px alpha(@vx_brand_blue, 0.5); }
entry.vx-input.error { border: 1px solid @vx_danger_red; box-shadow: none; }
entry.vx-input image { color: @vx_text_muted; }
.vx-input-label { font-size: 13px; color: @vx_text_muted; }
entry.vx-id-field { font-family: "Sora", sans-serif; font-size: 18px; font-weight: 600; letter-spacing: 2px; }

/* switch and checkbox */
switch { background-image: none; background-color: @vx_outline; border: none; border-radius: 14px; box-shadow: none; }
switch:checked { background-color: @vx_brand_blue; }
switch slider { background-image: none; background-color: @vx_text_muted; border: none; box-shadow: none; }
switch:checked slider { background-color: #FFFFFF; }
checkbutton check, check { background-image: none; background-color: transparent; border: 2px solid @vx_dot_grey;
  border-radius: 4px; box-shadow: none; }
checkbutton check:checked, check:checked { background-color: @vx_brand_blue; border-color: @vx_brand_blue; color: #FFFFFF; }

/* list tile */
.vx-list-tile { border-radius: 8px; color: @vx_text; }
.vx-list-tile image, .vx-icon { color: @vx_text_muted; }

/* snack bar and tooltip */
.vx-snack { background-color: @vx_navy; border-radius: 8px; padding: 12px 16px; }
.vx-snack label { color: #FFFFFF; font-family: "Inter", sans-serif; font-size: 14px; }
tooltip, tooltip.background { background-color: @vx_navy; border-radius: 6px; }
tooltip label { color: #FFFFFF; font-size: 12px; }

/* dialogs and sheets */
.vx-barrier { background-color: alpha(@vx_navy, 0.45); }
.vx-dialog { background-color: @vx_surface; border: 1px solid @vx_outline; border-radius: 14px; padding: 20px; }
.vx-dialog-title { font-family: "Sora", sans-serif; font-size: 16px; font-weight: 600; color: @vx_text; }
.vx-dialog-content { font-family: "Inter", sans-serif; font-size: 14px; color: @vx_text; }
.vx-sheet { background-color: @vx_surface; border: 1px solid @vx_outline; border-radius: 16px; }

/* navigation bar */
.vx-nav-bar { background-color: @vx_surface; }
.vx-nav-bar .vx-nav-indicator { background-color: @vx_selection; border-radius: 16px; }
.vx-nav-label { font-size: 12px; font-weight: 500; color: @vx_text; }

/* badge */
.vx-badge { border-radius: 20px; padding: 2px 9px; font-size: 11px; font-weight: 600; }
.vx-badge.vx-tone-ok { background-color: @vx_badge_ok_fill; color: @vx_badge_ok_text; }
.vx-badge.vx-tone-blue { background-color: @vx_badge_blue_fill; color: @vx_badge_blue_text; }
.vx-badge.vx-tone-grey { background-color: @vx_badge_grey_fill; color: @vx_badge_grey_text; }
.vx-badge.vx-tone-warn { background-color: @vx_badge_warn_fill; color: @vx_badge_warn_text; }
.vx-badge label { color: inherit; font-size: 11px; font-weight: 600; }

/* boxes */
.vx-warning-box { background-color: @vx_warn_fill; border: 1px solid @vx_warn_border; border-radius: 8px; padding: 9px 10px; }
.vx-warning-box label { color: @vx_warn_text; font-size: 12px; }
.vx-key-value { background-color: @vx_surface; border: 1px solid @vx_outline; border-radius: 10px; padding: 12px 14px; }
.vx-key-value .vx-kv-label { font-size: 12px; font-weight: 500; color: @vx_text_muted; }
.vx-key-value .vx-kv-value { font-size: 12px; color: @vx_text; }
.vx-empty label { color: @vx_text_muted; }
.vx-empty .vx-icon { color: @vx_text_muted; }
.vx-avatar { background-color: @vx_surface_raised; }
.vx-avatar label { color: @vx_brand_blue; font-weight: 700; }
.vx-id-box { background-color: @vx_id_fill; border-radius: 8px; padding: 10px 14px; }
.vx-id-box .vx-id-text { font-family: "Sora", sans-serif; font-size: 26px; font-weight: 700; color: @vx_id_text; }
.vx-id-box button label { font-size: 12px; font-weight: 500; }
.vx-id-box .vx-copied, .vx-id-box .vx-copied label { color: @vx_success_green; }
.vx-hover-tint { background-color: alpha(@vx_selection, 0.55); }
.vx-glass { background-color: @vx_glass_fill; border: 1px solid rgba(255,255,255,0.35); }
.vx-platform-icon { color: @vx_text_muted; }

/* history */
.vx-history-arrow { background-color: @vx_surface_raised; border-radius: 8px; }
.vx-history-arrow .vx-icon { color: @vx_brand_blue; }
.vx-history-name { font-size: 13px; font-weight: 500; color: @vx_text; }
.vx-history-time { font-size: 11px; color: @vx_text_muted; }
.vx-history-duration { font-size: 12px; color: @vx_text; }

/* text buttons in other tones, icon buttons */
button.vx-text-button.vx-tone-danger label { color: @vx_danger_red; }
button.vx-text-button.vx-tone-muted label, button.vx-text-button:disabled label { color: @vx_dot_grey; }
button.vx-text-button:hover { background-color: alpha(@vx_selection, 0.55); }
button.vx-icon-button { background-image: none; background-color: transparent; border: none; box-shadow: none;
  border-radius: 8px; padding: 6px; min-height: 0; min-width: 0; }
button.vx-icon-button:hover { background-color: alpha(@vx_selection, 0.55); }
button.vx-icon-button .vx-icon { color: @vx_text_muted; }

/* switch rows, choices, text areas, search field */
.vx-switch-title { font-size: 14px; font-weight: 500; color: @vx_text; }
.vx-switch-title-small { font-size: 13px; }
combobox.vx-choice button { background-image: none; background-color: @vx_surface; color: @vx_text;
  border: 1px solid @vx_outline; border-radius: 8px; box-shadow: none; min-height: 40px; padding: 0 12px;
  font-family: "Inter", sans-serif; font-size: 14px; }
combobox.vx-choice button:hover { border-color: @vx_dot_grey; }
combobox.vx-choice arrow { color: @vx_text_muted; }
.vx-text-area-frame { background-color: @vx_surface; border: 1px solid @vx_outline; border-radius: 8px; }
.vx-text-area-frame.vx-focused { border-color: @vx_brand_blue; box-shadow: inset 0 0 0 1px alpha(@vx_brand_blue, 0.5); }
textview.vx-text-area, textview.vx-text-area text { background-color: transparent; color: @vx_text;
  font-family: "Inter", sans-serif; font-size: 14px; }
.vx-text-area-hint { color: @vx_text_muted; font-size: 14px; }
.vx-search-field { background-color: @vx_surface; border: 1px solid @vx_outline; border-radius: 8px; }
.vx-search-field.vx-focused { border-color: @vx_brand_blue; box-shadow: inset 0 0 0 1px alpha(@vx_brand_blue, 0.5); }
.vx-search-field .vx-icon { color: @vx_text_muted; }
entry.vx-bare-entry { background-image: none; background-color: transparent; border: none; box-shadow: none;
  color: @vx_text; padding: 12px 12px 12px 0; min-height: 0; font-family: "Inter", sans-serif; font-size: 14px; }
.vx-qr-frame { background-color: #FFFFFF; border: 1px solid @vx_outline; border-radius: 8px; padding: 8px; }
.vx-secret-text { font-family: "Sora", monospace; font-size: 13px; font-weight: 600; color: @vx_text; }

/* address book */
.vx-contact-name { font-size: 13px; font-weight: 500; color: @vx_text; }
.vx-contact-detail { font-size: 11px; color: @vx_text_muted; }

/* settings */
.vx-log-row { padding: 6px 0; }
.vx-log-time { font-size: 12px; color: @vx_text_muted; }
.vx-log-text { font-size: 12px; color: @vx_text; }
#vx-permissions-wizard { padding: 24px; }

/* splash */
.vx-splash-name { font-family: "Sora", sans-serif; font-size: 26px; font-weight: 700; letter-spacing: -0.5px; }

/* session screen */
.vx-session-screen { background-color: #0F1829; }
.vx-session-toolbar { background-color: @vx_surface; border-bottom: 1px solid @vx_outline; min-height: 38px;
  padding: 0 10px; }
.vx-session-chip-text { font-size: 12px; font-weight: 500; color: @vx_text; }
.vx-session-title { font-size: 12px; color: @vx_text_muted; }
button.vx-session-tool { background-image: none; background-color: transparent; border: none; box-shadow: none;
  border-radius: 8px; padding: 4px 8px; min-height: 0; min-width: 0; }
button.vx-session-tool:hover { background-color: alpha(@vx_selection, 0.55); }
button.vx-session-tool .vx-icon, button.vx-session-tool .vx-session-tool-label { color: alpha(@vx_text, 0.8); }
.vx-session-tool-label { font-size: 11px; font-weight: 400; }
button.vx-session-tool.vx-active { background-color: @vx_surface_raised; }
button.vx-session-tool.vx-active .vx-icon { color: @vx_brand_blue; }
button.vx-session-tool.vx-active .vx-session-tool-label { color: @vx_brand_blue; font-weight: 600; }
.vx-session-tool-badge { background-color: @vx_danger_red; color: #FFFFFF; border-radius: 20px; padding: 0 6px;
  font-size: 10px; font-weight: 600; }
.vx-session-message-title { font-family: "Sora", sans-serif; font-size: 17px; font-weight: 600; color: #E6ECF8; }
.vx-session-message-text { font-size: 14px; color: #9AA8C4; }
.vx-session-message spinner { color: #BFD6FF; }
.vx-session-icon-failed { color: @vx_danger_red; }
.vx-session-icon-ended { color: @vx_success_green; }
.vx-session-panel { background-color: @vx_surface; border-left: 1px solid @vx_outline; }
.vx-fingerprint-code { font-family: "Sora", sans-serif; font-size: 16px; font-weight: 600; letter-spacing: 1px; color: @vx_text; }
.vx-encrypted, .vx-encrypted label, .vx-encrypted .vx-icon { color: @vx_success_green; }
button.vx-menu-entry { background-image: none; background-color: transparent; border: none; box-shadow: none;
  padding: 10px 12px; font-size: 14px; }
button.vx-menu-entry label { color: @vx_text; }
button.vx-menu-entry:hover { background-color: alpha(@vx_selection, 0.55); }
/* session panels */
button.vx-icon-button { background-image: none; background-color: transparent; border: none; box-shadow: none;
  border-radius: 8px; padding: 4px; min-height: 0; min-width: 0; }
button.vx-icon-button:hover { background-color: alpha(@vx_selection, 0.55); }
button.vx-icon-button:disabled .vx-icon { opacity: 0.4; }
entry.vx-input.vx-dense { padding: 8px 10px; }
.vx-chat-bubble { border-radius: 10px; padding: 8px 10px; font-size: 13px; }
.vx-chat-bubble.vx-mine { background-color: @vx_brand_blue; color: #FFFFFF; }
.vx-chat-bubble.vx-theirs { background-color: @vx_surface_raised; color: @vx_text; }
.vx-files-path-bar { background-color: alpha(@vx_selection, 0.55); border-radius: 8px; padding: 2px; }
.vx-files-path { font-size: 12px; color: @vx_text; }
button.vx-file-row { background-image: none; background-color: transparent; border: none; box-shadow: none;
  border-radius: 8px; padding: 6px 8px; min-height: 0; }
button.vx-file-row:hover { background-color: alpha(@vx_selection, 0.55); }
button.vx-file-row label { font-size: 13px; color: @vx_text; }
button.vx-file-row .vx-muted { font-size: 11px; color: @vx_text_muted; }
.vx-folder-icon { color: @vx_brand_blue; }
.vx-transfer-name { font-size: 12px; font-weight: 500; color: @vx_text; }
.vx-transfer-amount { font-size: 11px; color: @vx_text_muted; }
.vx-transfer-status { font-size: 11px; color: @vx_text_muted; }
.vx-stats-overlay { background-color: rgba(10,20,40,0.7); border-radius: 6px; padding: 6px 8px; }
.vx-stats-overlay label { color: #CFE0FF; font-size: 10px; }
.vx-files-dialog { background-color: @vx_surface; border: 1px solid @vx_outline; border-radius: 16px; }
button.vx-strip-item { background-image: none; background-color: transparent; border: none; box-shadow: none;
  padding: 0; min-height: 0; min-width: 0; }
/* host-side views */
.vx-host-banner { background-color: @vx_brand_blue; padding: 6px 14px; }
.vx-host-banner .vx-icon, .vx-host-mini .vx-icon { color: #FFFFFF; }
.vx-host-banner-text { font-size: 12px; font-weight: 500; color: #FFFFFF; }
.vx-host-banner-time { font-size: 11px; color: alpha(#FFFFFF, 0.7); }
button.vx-white-button { background-image: none; background-color: #FFFFFF; border: none; box-shadow: none;
  border-radius: 8px; min-height: 26px; padding: 0 10px; }
button.vx-white-button label { color: @vx_brand_blue; font-size: 11px; font-weight: 600; }
button.vx-white-button.vx-tall { min-height: 28px; padding: 0 12px; }
.vx-host-mini { background-color: @vx_brand_blue; }
.vx-host-mini-title { font-size: 12px; font-weight: 600; color: #FFFFFF; }
.vx-host-mini-details { font-size: 11px; color: alpha(#FFFFFF, 0.7); }
label.vx-danger-text { color: @vx_danger_red; }
.vx-host-mini-code { font-size: 10px; color: #FFFFFF; font-feature-settings: "tnum"; }
button.vx-icon-button.vx-on-blue:hover { background-color: alpha(#FFFFFF, 0.15); }
.vx-hosted-name { font-size: 13px; font-weight: 600; color: @vx_text; }
.vx-hosted-details { font-size: 11px; color: @vx_text_muted; }
button.vx-pip-close { background-image: none; background-color: rgba(0,0,0,0.45); border: none; box-shadow: none;
  border-radius: 50%; padding: 3px; min-height: 0; min-width: 0; }
button.vx-pip-close .vx-icon { color: #FFFFFF; }
)CSS";

}  // namespace

// The flag and the palette are set together here and must agree: the flag alone chooses the ghost
// border, the ID box and the glass fill, so a light flag with dark colours would mix the two
// looks.
VxTheme VxTheme::light() { return VxTheme(false, VxSemantic::light()); }
VxTheme VxTheme::dark() { return VxTheme(true, VxSemantic::dark()); }

// Builds the text anew on each call from the two members and keeps no copy, so the result belongs
// to the caller, who should hold on to it if it is needed often.
std::string VxTheme::css() const {
  std::ostringstream out;
  // The definitions come ahead of the rules that refer to them, and this is the only part that
  // depends on the palette or the flag.
  defineColours(out, dark_, semantic_);
  // Written before the components on purpose of precedence: when a widget carries a type class and
  // an equally specific component class, the component's font size or colour wins because it comes
  // later.
  typeScale(out);
  out << kComponents;
  return out.str();
}

// An explicit mode overrides the system: "light" gives false even on a dark desktop. Any other
// text, including an empty string or "Dark" with a capital, follows the system, so an unknown
// stored value is not an error.
bool VxTheme::resolveDark(const std::string& themeMode, bool systemDark) {
  if (themeMode == "light") return false;
  if (themeMode == "dark") return true;
  return systemDark;
}

}  // namespace vx
