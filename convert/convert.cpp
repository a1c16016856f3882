#include "convert/convert.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QImageReader>
#include <QRegularExpression>

#include <new>
#include <optional>

#include "convert/heif_reader.h"
#include "convert/placement.h"
#include "core/container/container_reader.h"
#include "core/error.h"
#include "core/image_limits.h"
#include "core/files/byte_stream.h"
#include "qt/file_device.h"
#include "qt/paths.h"
#include "qt/picture_image.h"
#include "system/posix/file_io.h"

namespace bootpane {

namespace {

// The texts in the language bootpane-cli speaks (English where no
// translation is loaded, as in the window).
QString Tr(const char* text) { return QCoreApplication::translate("Convert", text); }

// Every error names what it is about first, as the command line prints it:
// "bootpane-cli: photo.jpg: Out of memory".
[[noreturn]] void Fail(const QString& about, const QString& reason) {
  throw Error(Tr(QT_TRANSLATE_NOOP("Convert", "%1: %2")).arg(about, reason).toStdString());
}

[[noreturn]] void OutOfMemory(const QString& path) { Fail(path, QString::fromUtf8(texts::kOutOfMemory)); }

// "photo.jpg: File not found (No such file or directory)".
[[noreturn]] void FailIo(const QString& path, const IoError& e) {
  // The window's I/O texts, in the language of the line.
  QString reason = QCoreApplication::translate("Window", e.what());
  if (e.systemError() != 0)
    reason =
        Tr(QT_TRANSLATE_NOOP("Convert", "%1 (%2)")).arg(reason, QString::fromStdString(SystemReason(e.systemError())));
  Fail(path, reason);
}

void CheckSize(QSize size) {
  if (size.width() < 1 || size.height() < 1 || !ImageSizeFits(size.width(), size.height())) {
    throw Error(
        Tr(QT_TRANSLATE_NOOP("Convert", "size %1 x %2: each side must be at least 1 and the picture at most %3 pixels"))
            .arg(size.width())
            .arg(size.height())
            .arg(kMaxImagePixels)
            .toStdString());
  }
}

// libjpeg decodes at 1/2, 1/4 or 1/8 for a fraction of the full decode's
// time, and its reduced decode averages the pixels it drops. The largest of
// these that still leaves at least the placed size on both sides, so the
// scaling after it only ever reduces further.
int JpegReduction(QSize upright, QSize placed) {
  for (int reduction : {8, 4, 2}) {
    if (upright.width() >= placed.width() * reduction && upright.height() >= placed.height() * reduction) {
      return reduction;
    }
  }
  return 1;
}

// A HEIF file's ftyp box, with room for its first brands.
constexpr qint64 kHeifSniffBytes = 32;

struct UprightPicture {
  QImage image;  // possibly a reduced decode
  QSize size;    // the picture's own size, upright
};

UprightPicture ReadUpright(const QString& path, const ConvertOptions& options, FileSystem& files) {
  // Opened by the file layer, not by Qt: the name's bytes are used exactly
  // as given, and only a regular file is read (a FIFO would leave the
  // command waiting for a writer). The reader tells the format by content.
  std::unique_ptr<FileDevice> file;
  try {
    file = std::make_unique<FileDevice>(files.OpenForRandomAccess(ToPath(path)));
  } catch (const IoError& e) {
    FailIo(path, e);
  }
  if (IsHeif(file->peek(kHeifSniffBytes))) {
    QImage image = ReadHeif(*file, path);
    if (file->failure()) FailIo(path, *file->failure());
    const QSize size = image.size();
    return {std::move(image), size};
  }
  QImageReader reader(file.get());
  reader.setAutoTransform(true);
  const QSize stored = reader.size();
  std::optional<QSize> upright;
  if (stored.isValid()) {
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    upright = turned ? stored.transposed() : stored;
  }
  if (upright && reader.format() == "jpeg") {
    const Size placed = PlacePicture(FromQSize(*upright), FromQSize(options.size), options.fit).scaled;
    const int reduction = JpegReduction(*upright, ToQSize(placed));
    // Qt's reader asks libjpeg for the smallest scale that reaches this size.
    // Where a side does not divide, libjpeg rounds it up and Qt scales the one
    // pixel off; rounding down here keeps libjpeg at 1/reduction, where
    // rounding up would make Qt choose the next larger, slower scale.
    if (reduction > 1) reader.setScaledSize(QSize(stored.width() / reduction, stored.height() / reduction));
  }
  QImage image = reader.read();
  if (file->failure()) FailIo(path, *file->failure());
  if (image.isNull()) Fail(path, reader.errorString());
  const QSize size = upright.value_or(image.size());
  return {std::move(image), size};
}

// Colours from a file that carries a colour profile mean what the profile
// says; the device shows sRGB.
void ToSrgb(QImage& image, const QString& path) {
  const QColorSpace srgb(QColorSpace::SRgb);
  if (!image.colorSpace().isValid() || image.colorSpace() == srgb) return;
  image.convertToColorSpace(srgb);
  if (image.isNull()) OutOfMemory(path);
}

// Opaque, or alpha premultiplied so that averaging weighs each colour by how
// much of it shows (a transparent pixel's colour never bleeds in); the two
// formats Qt's scaling and painting work in without a further copy.
void ToFilterFormat(QImage& image, const QString& path) {
  const QImage::Format format = image.format();
  if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied) return;
  const QImage::Format wanted = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  image = std::move(image).convertToFormat(wanted);
  if (image.isNull()) OutOfMemory(path);
}

QString Lower(const QString& text) { return text.trimmed().toLower(); }

void CheckSlotNumber(int slotNumber) {
  if (slotNumber < 1 || slotNumber > kSlotCount) {
    Fail(Tr(QT_TRANSLATE_NOOP("Convert", "slot %1")).arg(slotNumber),
         Tr(QT_TRANSLATE_NOOP("Convert", "slots are numbered 1 to %1")).arg(kSlotCount));
  }
}

}  // namespace

QImage SizePicture(const QString& inputPath, const ConvertOptions& options, FileSystem& files) {
  CheckSize(options.size);
  try {
    UprightPicture picture = ReadUpright(inputPath, options, files);
    ToSrgb(picture.image, inputPath);
    ToFilterFormat(picture.image, inputPath);
    const Placement placement = PlacePicture(FromQSize(picture.size), FromQSize(options.size), options.fit);
    QImage sized = PlaceOnBackground(picture.image, options.size, placement, options.background.rgb());
    if (sized.isNull()) OutOfMemory(inputPath);
    return sized;
  } catch (const std::bad_alloc&) {
    OutOfMemory(inputPath);
  }
}

void ToDeviceColours(const QImage& sized, Dither dither, WorkingImage& out) {
  // SizePicture's pictures are RGB32 already; any other is made so, opaque.
  const QImage rgb = sized.format() == QImage::Format_RGB32 ? sized : sized.convertToFormat(QImage::Format_RGB32);
  if (rgb.isNull() && !sized.isNull()) throw Error(texts::kOutOfMemory);
  out.ResizeForOverwrite(rgb.width(), rgb.height());
  ToDeviceColours(ViewOf(rgb), dither, out.view());
}

void ConvertPicture(const QString& inputPath, const ConvertOptions& options, FileSystem& files, WorkingImage& out,
                    const SizedPictureHook& sizedPicture) {
  const QImage sized = SizePicture(inputPath, options, files);
  if (sizedPicture) sizedPicture(sized);
  try {
    ToDeviceColours(sized, options.dither, out);
  } catch (const std::bad_alloc&) {
    OutOfMemory(inputPath);
  }
}

QSize ParseSize(const QString& text) {
  static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,9})\\s*[xX]\\s*(\\d{1,9})\\s*$"));
  const QRegularExpressionMatch match = form.match(text);
  if (!match.hasMatch()) {
    Fail(Tr(QT_TRANSLATE_NOOP("Convert", "size \"%1\"")).arg(text),
         Tr(QT_TRANSLATE_NOOP("Convert", "expected WIDTHxHEIGHT, such as 800x480")));
  }
  const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
  CheckSize(size);
  return size;
}

Fit ParseFit(const QString& text) {
  const QString value = Lower(text);
  if (value == QLatin1String("cover")) return Fit::kCover;
  if (value == QLatin1String("contain")) return Fit::kContain;
  if (value == QLatin1String("stretch")) return Fit::kStretch;
  Fail(Tr(QT_TRANSLATE_NOOP("Convert", "fit \"%1\"")).arg(text),
       Tr(QT_TRANSLATE_NOOP("Convert", "expected cover, contain or stretch")));
}

Dither ParseDither(const QString& text) {
  const QString value = Lower(text);
  if (value == QLatin1String("none")) return Dither::kNone;
  if (value == QLatin1String("ordered")) return Dither::kOrdered;
  if (value == QLatin1String("diffusion")) return Dither::kDiffusion;
  Fail(Tr(QT_TRANSLATE_NOOP("Convert", "dither \"%1\"")).arg(text),
       Tr(QT_TRANSLATE_NOOP("Convert", "expected none, ordered or diffusion")));
}

// QColor's own parser: the SVG colour names and #rgb, #rrggbb and longer
// hexadecimal forms. The output is opaque, so an alpha part is not used.
QColor ParseColour(const QString& text) {
  const QColor colour = QColor::fromString(text.trimmed());
  if (!colour.isValid()) {
    Fail(Tr(QT_TRANSLATE_NOOP("Convert", "colour \"%1\"")).arg(text),
         Tr(QT_TRANSLATE_NOOP("Convert", "expected a colour name such as black or navy, or #rrggbb")));
  }
  return colour;
}

QSize SizeOfEntry(const QString& containerPath, int slotNumber, FileSystem& files) {
  CheckSlotNumber(slotNumber);
  const QString slot = Tr(QT_TRANSLATE_NOOP("Convert", "slot %1")).arg(slotNumber);
  const QString about = Tr("%1: %2").arg(containerPath, slot);
  try {
    const std::unique_ptr<ByteSource> file = files.OpenForReading(ToPath(containerPath));
    BufferedReader in(*file);
    ContainerReader reader(in);
    reader.ReadFileHeader();
    while (const std::optional<EntryHeader> entry = reader.NextEntry()) {
      if (reader.entriesRead() < slotNumber) continue;
      if (!entry->HasImage()) Fail(about, Tr(QT_TRANSLATE_NOOP("Convert", "the entry holds no picture")));
      const QSize size(entry->width, entry->height);
      if (entry->width < 1 || entry->height < 1 || !ImageSizeFits(entry->width, entry->height)) {
        Fail(about, Tr(QT_TRANSLATE_NOOP("Convert", "the entry's size %1 x %2 is not a picture's"))
                        .arg(size.width())
                        .arg(size.height()));
      }
      return size;
    }
    const int held = reader.entriesRead();
    Fail(about, held == 1 ? Tr(QT_TRANSLATE_NOOP("Convert", "the file holds only 1 entry"))
                          : Tr(QT_TRANSLATE_NOOP("Convert", "the file holds only %1 entries")).arg(held));
  } catch (const IoError& e) {
    FailIo(containerPath, e);
  }
}

EntryReference ParseLike(const QString& containerAndSlot) {
  static const QRegularExpression withSlot(QStringLiteral("^(.+):(\\d+)$"));
  const QRegularExpressionMatch match = withSlot.match(containerAndSlot);
  if (!match.hasMatch()) return {containerAndSlot, 1};
  bool ok = false;
  const int slot = match.captured(2).toInt(&ok);
  CheckSlotNumber(ok ? slot : 0);
  return {match.captured(1), slot};
}

}  // namespace bootpane
