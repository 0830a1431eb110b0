// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/png_encode.h"

#include "shell/x_handles.h"

namespace vx::shell {

// Encodes a pixbuf to PNG in memory and copies the result into a vector, because GLib's buffer is
// freed on return. EncodeRgbaPng() wraps raw pixels in a pixbuf and takes the same path.
std::optional<std::vector<std::uint8_t>> EncodePng(GdkPixbuf* image) {
  if (!image) return std::nullopt;
  gchar* raw = nullptr;
  gsize size = 0;
  GError* rawError = nullptr;
  if (!gdk_pixbuf_save_to_buffer(image, &raw, &size, "png", &rawError, nullptr)) {
    // Takes ownership so that the error is freed.
    GErrorPtr error(rawError);
    return std::nullopt;
  }
  GMallocPtr<gchar> buffer(raw);
  auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.get());
  return std::vector<std::uint8_t>(bytes, bytes + size);
}

std::optional<std::vector<std::uint8_t>> EncodeRgbaPng(const std::vector<std::uint8_t>& rgba, int width, int height) {
  // The size must match exactly, as the pixbuf reads by dimensions alone: 2 x 3 pixels need 24
  // bytes.
  if (width < 1 || height < 1 || rgba.size() != static_cast<std::size_t>(width) * height * 4) return std::nullopt;
  // The pixbuf borrows the pixels; they outlive it within this call.
  GObjectPtr<GdkPixbuf> image(
      gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, width, height, width * 4, nullptr, nullptr));
  return EncodePng(image.get());
}

}  // namespace vx::shell
