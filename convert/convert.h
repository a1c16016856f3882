// Any picture Qt can read, and the HEIC and AVIF photos of phones, made into one of exactly the device's size whose
// every pixel is already a device colour, so that the window shows what the
// device will show and packing it loses nothing further.
//
// The road of one picture:
//   read        QImageReader, turned upright by its EXIF orientation, and
//               HEIC and AVIF through libheif, upright by theirs; its
//               declared size held to the picture limit before a pixel is
//               decoded; a JPEG much larger than the target is decoded at
//               1/2, 1/4 or 1/8; a decoder's report of damage is an error
//   sRGB        converted where the file carries a colour profile
//   size        scaled by the fit (cover, contain, stretch) with the core's
//               smooth scaling, averaging the pixels it drops, straight into
//               the output: only the part of the picture that shows is
//               computed; alpha composited over the background colour
//   device      each pixel truncated to RGB565 and back, with or without
//               dithering, into the working image (the one BMP writer)
//
// Memory: at most two pictures of the output's or the input's size at once
// (each at most 256 MiB, the picture limit) and buffers, whatever the input
// or its header claims.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

#include "core/files/file_system.h"
#include "core/pixels/dithers.h"
#include "core/pixels/placement.h"
#include "core/commands/working_image.h"

namespace bootpane {

struct ConvertOptions {
  QSize size;  // the output's size, both sides > 0
  Fit fit = Fit::kCover;
  QColor background = Qt::black;  // behind transparent pixels and the bars of kContain
  Dither dither = Dither::kNone;
};

// Handed the sized picture before it becomes device colours, for a caller
// that shows what each dither would make of it.
using SizedPictureHook = std::function<void(const QImage& sized)>;

// Reads `inputPath` through `files` and fills `out` with the converted
// picture; out.SaveToFile writes the 24-bit BMP. Errors are Error exceptions whose text begins with the
// file's path: "photo.heic: Unsupported image format", "a.png: Out of memory",
// "photo.jpg: the picture is damaged (premature end of data segment)",
// "pano.png: an image of 100000 x 1000 pixels cannot be held (at most
// 67108864 pixels)". The options are checked first (CheckConvertOptions),
// before the file is opened.
void ConvertPicture(const QString& inputPath, const ConvertOptions& options, FileSystem& files, WorkingImage& out,
                    const SizedPictureHook& sizedPicture = {});

// Throws the error ConvertPicture gives first for options it cannot keep
// within its memory bound: the size refusal of the picture limit ("size
// 67108864 x 1: an image of 67108864 x 1 pixels cannot be held (at most
// 67108863 pixels in a row)"), or error diffusion on a row wider than 2^20.
void CheckConvertOptions(const ConvertOptions& options);

// The two halves of ConvertPicture. The sized picture (Format_RGB32, opaque)
// is what plain truncation packs from and what dithering is measured against;
// ToDeviceColours takes any picture, as opaque RGB.
QImage SizePicture(const QString& inputPath, const ConvertOptions& options, FileSystem& files);
void ToDeviceColours(const QImage& sized, Dither dither, WorkingImage& out);

// Command-line values, each refused with a text that names what was given.
// "800x480" (also "800X480"): both sides at least 1, within the picture
// limit (refused with its text, which names the rule broken).
QSize ParseSize(const QString& text);
// "cover", "contain", "stretch"; "none", "ordered", "diffusion".
Fit ParseFit(const QString& text);
Dither ParseDither(const QString& text);
// A colour name Qt knows ("black", "navy") or #rgb / #rrggbb.
QColor ParseColour(const QString& text);

// "CONTAINER[:SLOT]" taken apart (slot 1 to 8, 1 when not given); a path
// that itself ends in ":N" can be given as "PATH:N" with the slot spelt out.
// A slot outside 1 to 8 is refused here, before any file is read.
struct EntryReference {
  QString container;
  int slotNumber = 1;
};
EntryReference ParseLike(const QString& containerAndSlot);

// The size of the picture in a container's entry. Refused when the entry is
// missing, holds no picture or has no size a picture can have.
QSize SizeOfEntry(const QString& containerPath, int slotNumber, FileSystem& files);

}  // namespace bootpane
