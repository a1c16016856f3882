// A BMP file as the core reader and as Qt's reader (the program's earlier
// one, qt_bmp_oracle.h) read it, in one form both can be compared in: the
// parity test and the differential fuzzer share it.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace bootpane {

struct BmpOutcome {
  // Empty when the file was read.
  std::string refusal;
  // The refusal was an ImageSizeError.
  bool refusedForSize = false;
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // rows from the top, 0xffRRGGBB

  bool read() const { return refusal.empty(); }
};

// The core reader on the bytes, through an in-memory file.
BmpOutcome CoreOutcome(const std::vector<std::uint8_t>& bytes);
// Qt's reader on the file at `path`, as the program read its slot files.
BmpOutcome QtOutcome(const QString& path);

// Empty when the two are alike (the same pixels at the same size, or the
// same refusal text); otherwise what differs, for a test's message. With
// `sizeRefusalsAlike`, two ImageSizeErrors are alike whatever they name.
std::string OutcomeDifference(const BmpOutcome& ours, const BmpOutcome& theirs, bool sizeRefusalsAlike = false);

}  // namespace bootpane
