// The loops that convert whole rows of pixels: between the working image's
// 0xffRRGGBB pixels and a BMP file's bytes, and between those pixels and the
// container's RGB565 words. Every pixel of every command goes through one of
// them, so they are built twice on x86-64, for AVX2 and for the plain
// instruction set, and the loader picks one when the program starts: with
// AVX2 they convert about twice the pixels per cycle. Their bodies are in
// pixel_rows.cpp: a function built for several targets has one definition,
// which the loader resolves, and a call per run of pixels costs one
// indirect jump.
//
// The RGB565 rules themselves are the container's (container/startupres.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/container/startupres.h"

// Under ThreadSanitizer they are built once: the loader runs the choice of
// a clone while it relocates the program, before the sanitizer's runtime is
// there to run the checks built into that choice.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define BOOTPANE_UNDER_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define BOOTPANE_UNDER_THREAD_SANITIZER 1
#endif

#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(BOOTPANE_UNDER_THREAD_SANITIZER)
#define BOOTPANE_PIXEL_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define BOOTPANE_PIXEL_LOOP
#endif

namespace bootpane {

// A picture's pixel (0xffRRGGBB, core/pixels/picture.h) <-> a colour value
// (red in the low byte).
inline ColorValue ColorFromRgb32(std::uint32_t argb) {
  return ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
}
inline std::uint32_t Rgb32FromColor(ColorValue c) {
  return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// BMP rows: a pixel is its blue, green and red bytes, and at 32 bits a fourth
// byte that is ignored; pixels read are opaque, as Qt's reader makes them.
// A row of pixels and a row of bytes given together never overlap.
void PixelsFromBgr24(const std::uint8_t* src, std::size_t count, std::uint32_t* dst);
void PixelsFromBgrx32(const std::uint8_t* src, std::size_t count, std::uint32_t* dst);
void Bgr24FromPixels(const std::uint32_t* src, std::size_t count, std::uint8_t* dst);
// Whether PixelsFromBgr24 would give exactly `pixels` for those bytes: a
// pixel that is not opaque never matches.
bool Bgr24MatchesPixels(const std::uint8_t* src, std::size_t count, const std::uint32_t* pixels);

// Container pixel data: RGB565 words, little-endian, two bytes each.
void WordBytesFromPixels(const std::uint32_t* pixels, std::size_t count, std::uint8_t* dst);
void PixelsFromWords(const std::uint16_t* words, std::size_t count, std::uint32_t* dst);
// Words as the container stores them (two bytes each, little-endian) straight
// to BMP bytes: what PixelsFromWords and then Bgr24FromPixels give, in one pass.
void Bgr24FromWordBytes(const std::uint8_t* words, std::size_t count, std::uint8_t* dst);

}  // namespace bootpane
