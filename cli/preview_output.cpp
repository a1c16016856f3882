#include "cli/preview_output.h"

#include "cli/picture_file.h"
#include "core/error.h"
#include "core/sheets/dither_preview.h"
#include "qt/picture_image.h"
#include "system/posix/picture_memory.h"

namespace bootpane::cli {

void WriteDitherPreview(const QImage& sized, const QString& path, FileSystem& files, std::ostream& lines, bool quiet) {
  const QImage rgb = sized.convertToFormat(QImage::Format_RGB32);
  if (rgb.isNull()) throw Error((path + QStringLiteral(": ")).toStdString() + texts::kOutOfMemory);
  const DitherPreview preview = MakeDitherPreview(ViewOf(rgb), SystemPictureMemory());
  WritePictureFile(preview.picture, path, files);
  if (quiet) return;
  for (std::size_t i = 0; i < kPreviewDithers.size(); ++i) {
    lines << "dither " << DitherName(kPreviewDithers[i]) << ": blurred error " << ErrorText(preview.errors[i]) << '\n';
  }
  lines << path.toStdString() << ": the crop at " << preview.crop.x << "," << preview.crop.y << ", "
        << preview.crop.width << " x " << preview.crop.height << ", where plain truncation bands most\n";
}

}  // namespace bootpane::cli
