// SPDX-License-Identifier: GPL-3.0-or-later
// VxColors: every colour of the visual language in one table. The seven
// semantic roles (VxSemantic) have a light and a dark value; the fixed brand
// and state colours have the same value in both. The theme's CSS, the cairo
// painters and the controls all read their colours from here, so a colour is
// changed in exactly one place. Constant data; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// A colour with straight (non-premultiplied) alpha, channels 0..1.
struct VxColor {
  double r = 0;
  double g = 0;
  double b = 0;
  double a = 1;

  // From 0xRRGGBB.
  static constexpr VxColor hex(std::uint32_t rgb, double alpha = 1.0) {
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
  }
  constexpr VxColor withAlpha(double alpha) const { return {r, g, b, alpha}; }
  // "#RRGGBB" when opaque, otherwise "rgba(r,g,b,a)": the CSS form.
  std::string css() const;
  // Linear interpolation channel by channel; t is clamped to 0..1.
  static VxColor lerp(const VxColor& from, const VxColor& to, double t);

  friend bool operator==(const VxColor&, const VxColor&) = default;
};

// The seven semantic roles carried by a theme.
struct VxSemantic {
  VxColor background;     // page background
  VxColor surface;        // cards, dialogs, sheets, bars, input fill
  VxColor surfaceRaised;  // avatar squares, highest container level
  VxColor outline;        // borders, dividers, inactive switch track
  VxColor text;           // main text
  VxColor textMuted;      // secondary text, captions, icons, labels
  VxColor selection;      // selected item, navigation indicator, hover tint

  static VxSemantic light();
  static VxSemantic dark();
  // Role by role linear interpolation (the animated theme switch).
  static VxSemantic lerp(const VxSemantic& from, const VxSemantic& to, double t);

  friend bool operator==(const VxSemantic&, const VxSemantic&) = default;
};

// The badge tones, in this order.
enum class VxBadgeTone { ok, blue, grey, warn };

class VxColors {
 public:
  // One row of the table: the CSS colour name ("vx_surface") and its light
  // and dark values (equal for fixed colours).
  struct Entry {
    std::string_view name;
    VxColor light;
    VxColor dark;
    bool semantic;
  };
  static const std::vector<Entry>& table();
  // A colour of the table by CSS name, for the given brightness; throws
  // std::out_of_range for an unknown name.
  static VxColor named(std::string_view name, bool dark);

  // Fixed colours.
  static constexpr VxColor brandBlue = VxColor::hex(0x0B57D0);
  static constexpr VxColor navy = VxColor::hex(0x0A2A5E);
  static constexpr VxColor dangerRed = VxColor::hex(0xD14343);
  static constexpr VxColor successGreen = VxColor::hex(0x1B9C6B);
  static constexpr VxColor dotGrey = VxColor::hex(0xC9D3E6);
  static constexpr VxColor warnFill = VxColor::hex(0xFFF4E5);
  static constexpr VxColor warnBorder = VxColor::hex(0xF7D9A8);
  static constexpr VxColor warnText = VxColor::hex(0x8A5A0A);
  static constexpr VxColor latencyOrange = VxColor::hex(0xD9822B);
  static constexpr VxColor paleBlue = VxColor::hex(0xBFD6FF);
  static constexpr VxColor white = VxColor::hex(0xFFFFFF);

  // Text and fill of a badge tone.
  static VxColor badgeText(VxBadgeTone tone);
  static VxColor badgeFill(VxBadgeTone tone);
  // The CSS class suffix of a tone: "ok", "blue", "grey", "warn".
  static std::string_view badgeToneName(VxBadgeTone tone);
};

}  // namespace vx
