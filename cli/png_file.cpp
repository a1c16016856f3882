// Through libpng, the reference PNG library: Debian's desktop has it already
// (Qt's own PNG support is built on it), so bootpane-cli brings no new
// library with it, and it writes every colour type and depth exactly.
// libspng is smaller and faster to decode with, but encoding a few
// pictures a run is no cost worth a second library for.
#include "cli/png_file.h"

#include <png.h>

#include <csetjmp>
#include <new>

#include "core/error.h"

namespace bootpane::cli {

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  // No exception may pass through libpng's C frames: a shortage is its error.
  try {
    out->insert(out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

void NoFlush(png_structp) {}

// libpng reports by longjmp; everything that owns memory here was made
// before the jump's target was set.
[[noreturn]] void OnError(png_structp png, png_const_charp) { std::longjmp(png_jmpbuf(png), 1); }
void OnWarning(png_structp, png_const_charp) {}

}  // namespace

std::vector<std::uint8_t> EncodePng(ConstPictureView picture) {
  std::vector<std::uint8_t> out;
  std::vector<png_byte> row(std::size_t(picture.width) * 3);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw Error(texts::kOutOfMemory);
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw Error(texts::kOutOfMemory);
  }
  png_set_write_fn(png, &out, AppendBytes, NoFlush);
  png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < picture.height; ++y) {
    const std::uint32_t* pixels = picture.Row(y);
    for (int x = 0; x < picture.width; ++x) {
      row[std::size_t(x) * 3] = png_byte(pixels[x] >> 16);
      row[std::size_t(x) * 3 + 1] = png_byte(pixels[x] >> 8);
      row[std::size_t(x) * 3 + 2] = png_byte(pixels[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace bootpane::cli
