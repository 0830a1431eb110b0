// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/theme/vx_colors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace vx {

namespace {

// Holds the colour values and turns them into what the callers need: CSS text, blends of two
// colours or palettes, and lookups by CSS name or badge tone. The light and dark arrays feed both
// the VxSemantic palettes and the semantic rows of table(), so the two agree. The table is built
// on first use and read-only from then on.
constexpr VxColor kLight[] = {VxColor::hex(0xF4F7FC), VxColor::hex(0xFFFFFF), VxColor::hex(0xE7F0FF),
                              VxColor::hex(0xE1E7F2), VxColor::hex(0x16213A), VxColor::hex(0x6B7A99),
                              VxColor::hex(0xE7F0FF)};
constexpr VxColor kDark[] = {VxColor::hex(0x0D1526), VxColor::hex(0x131E33), VxColor::hex(0x182540),
                             VxColor::hex(0x26355A), VxColor::hex(0xE6ECF8), VxColor::hex(0x9AA8C4),
                             VxColor::hex(0x182540)};

// The order of the array is the order of VxSemantic's fields, so index 2 is surfaceRaised and
// index 6 is selection; a field moved there needs both arrays and the table rows moved too.
VxSemantic fromArray(const VxColor (&c)[7]) { return {c[0], c[1], c[2], c[3], c[4], c[5], c[6]}; }

// Clamps before scaling, so an out-of-range channel still gives 0 to 255, and rounds to the
// nearest step: 0.5 becomes 127.5 and then 128.
int channel(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

struct Tone {
  VxColor text;
  VxColor fill;
  std::string_view name;
};
// Indexed by the numeric value of VxBadgeTone, so the rows must stay in the order of that enum;
// table() relies on the same positions.
constexpr Tone kTones[] = {
    {VxColor::hex(0x177A55), VxColor::hex(0xE4F5EE), "ok"},
    {VxColor::hex(0x0B57D0), VxColor::hex(0xE7F0FF), "blue"},
    {VxColor::hex(0x6B7A99), VxColor::hex(0xEEF2F8), "grey"},
    {VxColor::hex(0x8A5A0A), VxColor::hex(0xFFF4E5), "warn"},
};

}  // namespace

std::string VxColor::css() const {
  char buf[64];
  // The hexadecimal form has no place for alpha, so it serves opaque colours only. Navy at alpha
  // 0.45 takes the other branch and gives "rgba(10,42,94,0.450)".
  if (a >= 1.0) {
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", channel(r), channel(g), channel(b));
  } else {
    std::snprintf(buf, sizeof buf, "rgba(%d,%d,%d,%.3f)", channel(r), channel(g), channel(b), std::clamp(a, 0.0, 1.0));
  }
  return buf;
}

VxColor VxColor::lerp(const VxColor& from, const VxColor& to, double t) {
  t = std::clamp(t, 0.0, 1.0);
  // This form gives exactly the end values at t = 0 and t = 1.
  auto mix = [t](double x, double y) { return x * (1 - t) + y * t; };
  // Alpha is mixed like the other channels. A red channel going from 255 to 19 at t = 0.25 gives
  // 191.25 + 4.75 = 196.
  return {mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), mix(from.a, to.a)};
}

VxSemantic VxSemantic::light() { return fromArray(kLight); }
VxSemantic VxSemantic::dark() { return fromArray(kDark); }

VxSemantic VxSemantic::lerp(const VxSemantic& f, const VxSemantic& t, double x) {
  return {VxColor::lerp(f.background, t.background, x),
          VxColor::lerp(f.surface, t.surface, x),
          VxColor::lerp(f.surfaceRaised, t.surfaceRaised, x),
          VxColor::lerp(f.outline, t.outline, x),
          VxColor::lerp(f.text, t.text, x),
          VxColor::lerp(f.textMuted, t.textMuted, x),
          VxColor::lerp(f.selection, t.selection, x)};
}

const std::vector<VxColors::Entry>& VxColors::table() {
  // A function-local static: the lambda runs once, at the first call, and the language makes
  // concurrent first calls wait for it.
  static const std::vector<Entry> entries = [] {
    std::vector<Entry> e = {
        {"vx_background", kLight[0], kDark[0], true},     {"vx_surface", kLight[1], kDark[1], true},
        {"vx_surface_raised", kLight[2], kDark[2], true}, {"vx_outline", kLight[3], kDark[3], true},
        {"vx_text", kLight[4], kDark[4], true},           {"vx_text_muted", kLight[5], kDark[5], true},
        {"vx_selection", kLight[6], kDark[6], true},
    };
    // Stores the same value for light and dark and marks the row as not semantic, which is how the
    // theme tells the two kinds apart.
    auto fixed = [&e](std::string_view name, VxColor c) { e.push_back({name, c, c, false}); };
    // A fixed colour can be found by name only if it has a row here; white has none, so named()
    // throws for it.
    fixed("vx_brand_blue", brandBlue);
    fixed("vx_navy", navy);
    fixed("vx_danger_red", dangerRed);
    fixed("vx_success_green", successGreen);
    fixed("vx_dot_grey", dotGrey);
    fixed("vx_warn_fill", warnFill);
    fixed("vx_warn_border", warnBorder);
    fixed("vx_warn_text", warnText);
    fixed("vx_latency_orange", latencyOrange);
    fixed("vx_pale_blue", paleBlue);
    fixed("vx_badge_ok_text", kTones[0].text);
    fixed("vx_badge_ok_fill", kTones[0].fill);
    fixed("vx_badge_blue_text", kTones[1].text);
    fixed("vx_badge_blue_fill", kTones[1].fill);
    fixed("vx_badge_grey_text", kTones[2].text);
    fixed("vx_badge_grey_fill", kTones[2].fill);
    fixed("vx_badge_warn_text", kTones[3].text);
    fixed("vx_badge_warn_fill", kTones[3].fill);
    return e;
  }();
  return entries;
}

// A linear search through the table, where the first row with exactly this name wins; the flag
// makes no difference for fixed colours.
VxColor VxColors::named(std::string_view name, bool dark) {
  for (const auto& e : table()) {
    if (e.name == name) return dark ? e.dark : e.light;
  }
  throw std::out_of_range("unknown colour " + std::string(name));
}

VxColor VxColors::badgeText(VxBadgeTone tone) { return kTones[static_cast<int>(tone)].text; }
VxColor VxColors::badgeFill(VxBadgeTone tone) { return kTones[static_cast<int>(tone)].fill; }
std::string_view VxColors::badgeToneName(VxBadgeTone tone) { return kTones[static_cast<int>(tone)].name; }

}  // namespace vx
