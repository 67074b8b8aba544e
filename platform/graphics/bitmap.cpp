/*
 * Owns a cairo image surface, reads single pixels from it and writes it out as a PNG file. Cairo
 * stores each pixel as a native 32-bit word with the colours multiplied by alpha, whereas callers
 * and PNG want plain colours, so both ways out divide alpha out again. Drawing reaches the same
 * surface through cairo, so both flush it before they read its memory.
 */
#include "platform/graphics/bitmap.h"

#include <cairo.h>
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include <stdexcept>
#include <string>

namespace pelmaris::graphics {

Bitmap::Bitmap(int width, int height) : width_(width), height_(height) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    throw std::invalid_argument("a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                                " pixels cannot be made");
  }
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // Cairo reports failure through an error surface rather than a null pointer. It has to be
  // released here, because the destructor does not run when the constructor throws.
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface_);
    throw std::invalid_argument("not enough memory for a picture of " + std::to_string(width) + " x " +
                                std::to_string(height) + " pixels");
  }
}

Bitmap::~Bitmap() { cairo_surface_destroy(surface_); }

Argb Bitmap::GetPixel(int x, int y) const {
  // A point outside the picture reads as 0, the same as a fully transparent pixel.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  // Rows are stride bytes apart, which need not equal width * 4.
  const auto premultiplied = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
  const int alpha = AlphaOf(premultiplied);
  // Also keeps the division below from dividing by zero.
  if (alpha == 0) return 0;
  // Adding half of alpha rounds to nearest: a stored 64 at alpha 128 gives (16320 + 64) / 128 =
  // 128.
  auto unmultiply = [alpha](int channel) { return (channel * 255 + alpha / 2) / alpha; };
  return MakeArgb(alpha, unmultiply(RedOf(premultiplied)), unmultiply(GreenOf(premultiplied)),
                  unmultiply(BlueOf(premultiplied)));
}

namespace {

// Chart pictures are flat colours and smooth gradients: the fastest deflate level with the
// "sub" filter keeps them small at a fraction of the default settings' cost.
constexpr int kCompressionLevel = 2;

// Premultiplied native ARGB to straight RGBA bytes.
void ToRgba(const std::uint32_t* pixels, int width, std::vector<png_byte>& row) {
  // row must already hold width * 4 bytes. Taking the channels out of the word by value gives the
  // order R, G, B, A on any byte order.
  for (int x = 0; x < width; ++x) {
    const std::uint32_t pixel = pixels[x];
    const int alpha = AlphaOf(pixel);
    auto plain = [alpha](int channel) { return alpha == 0 ? 0 : (channel * 255 + alpha / 2) / alpha; };
    row[x * 4] = static_cast<png_byte>(plain(RedOf(pixel)));
    row[x * 4 + 1] = static_cast<png_byte>(plain(GreenOf(pixel)));
    row[x * 4 + 2] = static_cast<png_byte>(plain(BlueOf(pixel)));
    row[x * 4 + 3] = static_cast<png_byte>(alpha);
  }
}

}  // namespace

bool Bitmap::SavePng(const CString& path) const {
  cairo_surface_flush(surface_);
  std::FILE* file = std::fopen(path.ToUtf8().c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // Created before setjmp, so that a jump back does not skip its destructor.
  std::vector<png_byte> row(static_cast<std::size_t>(width_) * 4);
  bool written = false;
  // With no error handler of our own, libpng reports a failure by jumping back here with a
  // non-zero result; the block is then skipped and written stays false.
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_compression_level(png, kCompressionLevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width_), static_cast<png_uint_32>(height_), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    for (int y = 0; y < height_; ++y) {
      ToRgba(reinterpret_cast<const std::uint32_t*>(data + y * stride), width_, row);
      png_write_row(png, row.data());
    }
    png_write_end(png, info);
    written = true;
  }
  const int write_error = errno;  // libpng's own clean-up must not lose why the write failed
  png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  // fclose writes out what is still buffered, so a full disk may show only now; errno is then the
  // one fclose set.
  if (std::fclose(file) != 0) return false;
  errno = write_error;
  return written;
}

}  // namespace pelmaris::graphics
