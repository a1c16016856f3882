/*
 * Writes convert's dither preview. The sized image is made RGB32 and viewed as a picture, and
 * MakeDitherPreview builds the side-by-side picture and each dither's blurred error. The picture
 * is written first, then the lines are printed unless quiet.
 */
#include "cli/preview_output.h"

#include "cli/language.h"
#include "cli/picture_file.h"
#include "cli/terminal.h"
#include "core/error.h"
#include "core/sheets/dither_preview.h"
#include "qt/picture_image.h"
#include "system/posix/picture_memory.h"

namespace bootpane::cli {

void WriteDitherPreview(const QImage& sized, const QString& path, FileSystem& files, std::ostream& lines, bool quiet) {
  const QImage rgb = sized.convertToFormat(QImage::Format_RGB32);
  // A null result of the conversion is taken as a shortage of memory and reported with the path in
  // front.
  if (rgb.isNull())
    throw Error((path + QStringLiteral(": ") + WindowText(QString::fromUtf8(texts::kOutOfMemory))).toStdString());
  const DitherPreview preview = MakeDitherPreview(ViewOf(rgb), SystemPictureMemory());
  WritePictureFile(preview.picture, path, files);
  if (quiet) return;
  // preview.errors runs in step with kPreviewDithers, one line per dither.
  for (std::size_t i = 0; i < kPreviewDithers.size(); ++i) {
    PrintLine(lines, Cli::tr("dither %1: blurred error %2")
                         .arg(QString::fromStdString(DitherName(kPreviewDithers[i])),
                              QString::fromStdString(ErrorText(preview.errors[i]))));
  }
  PrintLine(lines, Cli::tr("%1: the crop at %2,%3, %4 x %5, where plain truncation bands most")
                       .arg(Name(path))
                       .arg(preview.crop.x)
                       .arg(preview.crop.y)
                       .arg(preview.crop.width)
                       .arg(preview.crop.height));
}

}  // namespace bootpane::cli
