#include "cli/picture_file.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <memory>

#include "cli/language.h"
#include "core/error.h"
#include "core/files/byte_stream.h"
#include "qt/paths.h"
#include "qt/picture_image.h"
#include "system/posix/file_io.h"

namespace bootpane::cli {

namespace {

[[noreturn]] void FailAbout(const QString& path, const QString& text, int systemError = 0) {
  QString line = path + QStringLiteral(": ") + text;
  if (systemError != 0) line += QStringLiteral(" (%1)").arg(QString::fromStdString(SystemReason(systemError)));
  throw Error(line.toStdString());
}

}  // namespace

QByteArray PictureFormatFor(const QString& path) {
  const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
  if (path != QStringLiteral("-") && !suffix.isEmpty() && QImageWriter::supportedImageFormats().contains(suffix)) {
    return suffix;
  }
  return "png";
}

void WritePictureFile(const Picture& picture, const QString& path, FileSystem& files) {
  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, PictureFormatFor(path));
  if (!writer.write(ImageOf(picture))) FailAbout(path, writer.errorString());
  try {
    const std::unique_ptr<ReplacementFile> file = files.CreateReplacement(ToPath(path));
    BufferedWriter out(*file);
    out.Write(reinterpret_cast<const std::uint8_t*>(encoded.constData()), std::size_t(encoded.size()));
    out.Flush();
    file->Commit();
  } catch (const IoError& e) {
    FailAbout(path, IoText(e.code()), e.systemError());
  }
}

}  // namespace bootpane::cli
