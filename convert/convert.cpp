#include "convert/convert.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QImageReader>
#include <QRect>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "convert/heif_reader.h"
#include "convert/placement.h"
#include "core/pixels/smooth_scale.h"
#include "core/container/container_reader.h"
#include "core/error.h"
#include "core/image_limits.h"
#include "core/files/byte_stream.h"
#include "qt/file_device.h"
#include "qt/paths.h"
#include "qt/picture_image.h"
#include "qt/window_texts.h"
#include "system/linux/file_io.h"
#include "system/linux/standard_error.h"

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

[[noreturn]] void OutOfMemory(const QString& path) { Fail(path, WindowText(texts::kOutOfMemory)); }

// "photo.jpg: File not found (No such file or directory)".
[[noreturn]] void FailIo(const QString& path, const IoError& e) {
  QString reason = IoText(e.code());
  if (e.systemError() != 0) {
    reason =
        Tr(QT_TRANSLATE_NOOP("Convert", "%1 (%2)")).arg(reason, QString::fromStdString(SystemReason(e.systemError())));
  }
  Fail(path, reason);
}

// The sides every output must have; the size refusal of the picture limit
// (core/image_limits.h), naming the rule that was broken.
void CheckSize(QSize size) {
  const QString about = Tr(QT_TRANSLATE_NOOP("Convert", "size %1 x %2")).arg(size.width()).arg(size.height());
  if (size.width() < 1 || size.height() < 1)
    Fail(about, Tr(QT_TRANSLATE_NOOP("Convert", "each side must be at least 1")));
  if (const std::optional<std::string> clause = ImageSizeClause(size.width(), size.height())) {
    Fail(about, QString::fromStdString(*clause));
  }
}

// Error diffusion carries three floats for each pixel of this row and the
// next (24 bytes a column) beside the sized picture and the output: at the
// picture limit that is 512 MiB and this much, and a wider row would take
// the command past its memory bound.
constexpr std::int64_t kMaxDiffusionWidth = std::min<std::int64_t>(std::int64_t{1} << 20, kMaxImageWidth);

// The picture's own size, checked against the picture limit before a pixel
// is decoded: "photo.jpg: an image of 20000 x 20000 pixels cannot be held
// (at most 67108864 pixels)".
void CheckPictureSize(const QString& path, QSize size) {
  if (const std::optional<std::string> clause = ImageSizeClause(size.width(), size.height())) {
    Fail(path, QString::fromStdString(*clause));
  }
}

// What the decoders said while a picture was read. Qt passes their warnings
// on as log lines (libjpeg's "Corrupt JPEG data: premature end of data
// segment", libpng's "iCCP: known incorrect sRGB profile"), and libpng and
// libtiff print their errors to standard error themselves; for the length of
// a read both come here instead, so that the harmless ones never reach the
// user and the ones that mean damage become the command's error.
class DecoderMessages {
 public:
  DecoderMessages() : previous_(qInstallMessageHandler(&DecoderMessages::Take)) { active_ = this; }
  ~DecoderMessages() {
    active_ = nullptr;
    qInstallMessageHandler(previous_);
  }
  DecoderMessages(const DecoderMessages&) = delete;
  DecoderMessages& operator=(const DecoderMessages&) = delete;

  // The first report of pixels the decoder had to guess, in its own words.
  const std::optional<QString>& damage() const { return damage_; }
  // The decoder's last word, the reason a read that failed gives: in Qt's
  // log, or printed by libpng itself ("libpng error: IDAT: CRC error").
  std::optional<QString> last() const {
    if (last_) return last_;
    const QStringList printed = QString::fromLocal8Bit(printed_.Text()).split(u'\n', Qt::SkipEmptyParts);
    for (auto line = printed.crbegin(); line != printed.crend(); ++line) {
      // Qt's PNG reader fails with "Read Error" when the file ends.
      if (*line == QLatin1String("libpng error: Read Error"))
        return Tr(QT_TRANSLATE_NOOP("Convert", "premature end of data"));
      if (line->startsWith(QLatin1String("libpng error: "))) return Reason(*line);
    }
    return std::nullopt;
  }
  // An allocation failed for want of memory.
  bool outOfMemory() const { return outOfMemory_; }
  // A decoder refused to take more than the program lets it (Qt's image
  // allocation limit, libjpeg's memory limit).
  bool overTheBound() const { return overTheBound_; }
  // libpng refused a side beyond its own limit (1000000 pixels).
  bool pngSideTooLong() const { return pngSideTooLong_; }

 private:
  static void Take(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (active_) active_->Note(QLatin1String(context.category ? context.category : ""), message);
  }

  void Note(QLatin1String category, const QString& message) {
    // Qt's "QImage: out of memory, returning null image", libjpeg's
    // "Insufficient memory (case 4)".
    if (message.contains(QLatin1String("out of memory"), Qt::CaseInsensitive) ||
        message.contains(QLatin1String("insufficient memory"), Qt::CaseInsensitive)) {
      outOfMemory_ = true;
      return;
    }
    // Qt's "Rejecting image as it exceeds the current allocation limit";
    // libjpeg's "Backing store not supported": it would need more than its
    // limit and has nowhere else to put it.
    if (message.contains(QLatin1String("allocation limit")) ||
        message.contains(QLatin1String("backing store"), Qt::CaseInsensitive)) {
      overTheBound_ = true;
      return;
    }
    if (message.contains(QLatin1String("exceeds user limit"))) pngSideTooLong_ = true;
    if (!category.startsWith(QLatin1String("qt.gui.imageio"))) return;  // a device's complaint, not the decoder's
    const QString reason = Reason(message);
    last_ = reason;
    if (!damage_ && MeansDamage(reason)) damage_ = reason;
  }

  // libjpeg warns and goes on where data is missing or cannot be decoded,
  // filling in grey: those pictures are damaged. Its other warnings (bytes
  // skipped before a marker, an unknown JFIF revision) leave the pixels whole.
  static bool MeansDamage(const QString& reason) {
    static const char* const kDamage[] = {"premature end", "bad huffman code", "bad arithmetic code", "instead of rst",
                                          "inconsistent progression"};
    for (const char* words : kDamage) {
      if (reason.contains(QLatin1String(words), Qt::CaseInsensitive)) return true;
    }
    return false;
  }

  // "Corrupt JPEG data: premature end of data segment" is "premature end of
  // data segment": the damage is said already.
  static QString Reason(QString message) {
    for (const char* prefix : {"libpng warning: ", "libpng error: ", "Corrupt JPEG data: "}) {
      if (message.startsWith(QLatin1String(prefix))) message.remove(0, qsizetype(std::strlen(prefix)));
    }
    message = message.trimmed();
    // Lower case unless the word is an abbreviation ("JPEG").
    if (message.size() > 1 && message[0].isUpper() && !message[1].isUpper()) message[0] = message[0].toLower();
    return message;
  }

  static inline DecoderMessages* active_ = nullptr;
  const StandardErrorHeld printed_;
  QtMessageHandler previous_;
  std::optional<QString> damage_, last_;
  bool outOfMemory_ = false, overTheBound_ = false, pngSideTooLong_ = false;
};

// "photo.jpg: the picture is damaged (premature end of data segment)".
[[noreturn]] void Damaged(const QString& path, const QString& reason) {
  Fail(path, Tr(QT_TRANSLATE_NOOP("Convert", "the picture is damaged (%1)")).arg(reason));
}

// A reader that failed without a word may have met damage or a variant of
// its format it does not read (a BMP of 2 bits, or holding a PNG): which,
// it does not say. "pal2.bmp: the picture is damaged, or a kind of BMP Qt
// does not read".
[[noreturn]] void Unreadable(const QString& path, const QByteArray& format) {
  if (format.isEmpty())
    Fail(path, Tr(QT_TRANSLATE_NOOP("Convert", "the picture is damaged, or of a kind Qt does not read")));
  Fail(path, Tr(QT_TRANSLATE_NOOP("Convert", "the picture is damaged, or a kind of %1 Qt does not read"))
                 .arg(QString::fromLatin1(format).toUpper()));
}

// convert's peak memory, whatever the picture: two pictures at the limit
// (256 MiB each) and buffers.
constexpr int kMemoryBoundMiB = 600;

// What the decoders may take, so that the bound holds while they work.
//
// Qt refuses to make a decoded image larger than its reader's allocation
// limit (128 MiB unless told). Held to the program's own limit, every
// picture the size check lets through is read at 32 bits a pixel, and a
// picture without a declared size is bounded all the same; one decoded at
// 16 bits a channel (8 bytes a pixel) may have half the pixels.
//
// A progressive JPEG is held whole in libjpeg as coefficients, 2 bytes for
// each of every component's samples, beside the image it is decoded into:
// 192 MiB for 8192 x 8192 at the usual 4:2:0, twice that without chroma
// subsampling or four components. libjpeg reads its own limit from JPEGMEM
// when a decode starts; 300 MB keeps it and the image within the bound.
void HoldDecodersToTheBound() {
  constexpr std::int64_t kMiB = 1024 * 1024;
  QImageReader::setAllocationLimit(int(kMaxImagePixels * 4 / kMiB) + 1);  // Qt refuses from the limit on
  qputenv("JPEGMEM", "300M");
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

// A cover of a very thin picture would be scaled to a side past what an int
// holds (1 x 2^26 covering a row of 2^26 pixels: 2^52 rows). Beyond this,
// the picture is first cut to the part the target shows.
constexpr std::int64_t kMaxScaledSide = std::int64_t{1} << 28;

// Where the picture goes in the target: the part of it that is used (all of
// it but for the thinnest covers) and where that part lands.
struct Layout {
  QRect used;
  Placement placement;
};

Layout LayOut(QSize picture, QSize target, Fit fit) {
  const std::int64_t w = picture.width(), h = picture.height(), tw = target.width(), th = target.height();
  QRect used(QPoint(0, 0), picture);
  if (fit == Fit::kCover) {
    // The target is relatively wider: the picture is scaled to its width
    // and cropped in height, else the other way round.
    const bool fitWidth = tw * h >= th * w;
    const std::int64_t scaledSide = fitWidth ? h * tw / w : w * th / h;
    if (scaledSide > kMaxScaledSide) {
      // The rows (or columns) in view, centred, one more to round outward.
      if (fitWidth) {
        const int rows = int(std::min<std::int64_t>(h, th * w / tw + 2));
        used = QRect(0, int((h - rows) / 2), int(w), rows);
      } else {
        const int columns = int(std::min<std::int64_t>(w, tw * h / th + 2));
        used = QRect(int((w - columns) / 2), 0, columns, int(h));
      }
    }
  }
  return {used, PlacePicture(FromQSize(used.size()), FromQSize(target), fit)};
}

struct UprightPicture {
  QImage image;  // possibly a reduced decode
  QSize size;    // the picture's own size, upright: the image's, unless reduced
};

std::unique_ptr<FileDevice> OpenPicture(const QString& path, FileSystem& files) {
  // Opened by the file layer, not by Qt: the name's bytes are used exactly
  // as given, and only a regular file is read (a FIFO would leave the
  // command waiting for a writer).
  try {
    return std::make_unique<FileDevice>(files.OpenForRandomAccess(ToPath(path)));
  } catch (const IoError& e) {
    FailIo(path, e);
  } catch (const Error& e) {  // a refusal of the file layer's own: a stream that went on too long
    Fail(path, WindowText(e.what()));
  }
}

// The decoded image, or the error that says why there is none: the device's
// failure, memory, a picture that is damaged, or a file that is no picture
// Qt reads ("Unsupported image format").
QImage Decode(const QString& path, QImageReader& reader, const FileDevice& file, const DecoderMessages& messages) {
  // Qt's BMP reader stops silently where a file cut short ends and leaves
  // the rows it did not reach as the memory held: such a file asked for
  // bytes past its end.
  const QByteArray format = reader.format();  // told by content; gone once a read fails
  const bool bmp = format == "bmp";
  const int readsPastEnd = file.readsPastEnd();
  QImage image = reader.read();
  if (bmp && file.readsPastEnd() > readsPastEnd && !file.failure()) {
    Damaged(path, Tr(QT_TRANSLATE_NOOP("Convert", "premature end of data")));
  }
  if (file.failure()) FailIo(path, *file.failure());
  if (messages.outOfMemory()) OutOfMemory(path);
  if (messages.overTheBound()) {
    Fail(path, Tr(QT_TRANSLATE_NOOP("Convert", "the picture takes more memory to decode than convert allows (%1 MiB)"))
                   .arg(kMemoryBoundMiB));
  }
  if (image.isNull()) {
    if (messages.pngSideTooLong())
      Fail(path, Tr(QT_TRANSLATE_NOOP("Convert", "a PNG may be at most 1000000 pixels wide and high")));
    if (reader.error() == QImageReader::InvalidDataError) {
      if (const std::optional<QString> reason = messages.last()) Damaged(path, *reason);
      Unreadable(path, format);
    }
    Fail(path, reader.errorString());
  }
  if (messages.damage()) Damaged(path, *messages.damage());
  return image;
}

// A HEIF file's ftyp box, with room for its first brands.
constexpr qint64 kHeifSniffBytes = 32;

UprightPicture ReadUpright(const QString& path, const ConvertOptions& options, FileSystem& files) {
  const std::unique_ptr<FileDevice> file = OpenPicture(path, files);
  if (IsHeif(file->peek(kHeifSniffBytes))) {
    // The declared size is held to the picture limit before it is decoded, as
    // every other picture's (heif_reader.h).
    QImage image = ReadHeif(*file, path);
    if (file->failure()) FailIo(path, *file->failure());
    const QSize size = image.size();
    return {std::move(image), size};
  }
  HoldDecodersToTheBound();
  const DecoderMessages messages;
  // The reader tells the format by content.
  QImageReader reader(file.get());
  reader.setAutoTransform(true);
  const QSize stored = reader.size();
  std::optional<QSize> upright;
  if (stored.isValid()) {
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    upright = turned ? stored.transposed() : stored;
    CheckPictureSize(path, *upright);
  }
  int reduction = 1;
  if (upright && !upright->isEmpty() && reader.format() == "jpeg") {
    const Layout layout = LayOut(*upright, options.size, options.fit);
    if (layout.used.size() == *upright) reduction = JpegReduction(*upright, ToQSize(layout.placement.scaled));
    // Qt's reader asks libjpeg for the smallest scale that reaches this size.
    // Where a side does not divide, libjpeg rounds it up and Qt scales the one
    // pixel off; rounding down here keeps libjpeg at 1/reduction, where
    // rounding up would make Qt choose the next larger, slower scale.
    if (reduction > 1) reader.setScaledSize(QSize(stored.width() / reduction, stored.height() / reduction));
  }
  QImage image = Decode(path, reader, *file, messages);
  // A format that does not tell its size before decoding is held to the
  // limit afterwards; Qt's allocation limit bounded the decode itself.
  CheckPictureSize(path, image.size());
  // A reduced decode stands for the declared size; otherwise the decoded
  // image is the picture, as a header may declare another size than it
  // holds (a GIF's screen and its frame).
  const QSize size = reduction > 1 ? *upright : image.size();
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
// much of it shows (a transparent pixel's colour never bleeds in): the two
// forms the scaling reads.
void ToFilterFormat(QImage& image, const QString& path) {
  const QImage::Format format = image.format();
  if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied) return;
  const QImage::Format wanted = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  image = std::move(image).convertToFormat(wanted);
  if (image.isNull()) OutOfMemory(path);
}

// The picture of `inputPath`, upright, in sRGB and in a form the scaling
// reads, with the layout that fits it to the options' size.
struct PreparedPicture {
  QImage image;
  Layout layout;
};

PreparedPicture Prepare(const QString& inputPath, const ConvertOptions& options, FileSystem& files) {
  UprightPicture picture = ReadUpright(inputPath, options, files);
  ToSrgb(picture.image, inputPath);
  ToFilterFormat(picture.image, inputPath);
  Layout layout = LayOut(picture.size, options.size, options.fit);
  // A reduced decode is only made of a picture used whole: it is all used.
  if (picture.image.size() != picture.size) layout.used = picture.image.rect();
  return {std::move(picture.image), layout};
}

// `picture` scaled and placed into `target`, a tile at a time, by the
// core's smooth scaling, Qt's own arithmetic to the bit
// (core/pixels/smooth_scale.h): it works straight in the target, computes
// only the part of the scaled picture that lands there (a cover is cropped
// in the picture's own pixels, never scaled whole first), and holds one
// tile's worth of column and row tables, however long a side is.
void PlaceTiled(ConstPictureView picture, const Placement& placement, QRgb background, PictureView target) {
  constexpr int kTileSide = 2048;
  for (int ty = 0; ty < target.height; ty += kTileSide) {
    for (int tx = 0; tx < target.width; tx += kTileSide) {
      const PictureView tile{target.Row(ty) + tx, std::min(kTileSide, target.width - tx),
                             std::min(kTileSide, target.height - ty), target.stride};
      const Placement shifted{placement.scaled, {placement.topLeft.x - tx, placement.topLeft.y - ty}};
      PlaceOnBackground(picture, shifted, background & 0xFFFFFFu, tile);
    }
  }
}

PictureView ViewOfWritable(QImage& image) {
  return {reinterpret_cast<std::uint32_t*>(image.bits()), image.width(), image.height(),
          std::ptrdiff_t(image.bytesPerLine() / 4)};
}

// Where one side grows and the other shrinks (only a stretch does that),
// each output pixel averages its whole share of the shrinking side, and
// neighbours along the growing side average the same source pixels again:
// 1 x 65536 stretched to 65536 x 1 is 2^32 sums. Past this much work the
// shrinking side is reduced first, on its own, into a picture between the
// two (smaller than the picture and the output both: at most 2^52 / 2^29 =
// 2^23 pixels, 32 MiB, at this much work), and that is grown: the same
// picture but for rounding by one level here and there, at the cost of the
// two sizes.
constexpr std::int64_t kMaxRepeatedSums = std::int64_t{1} << 29;

// The part `layout.used` of `picture` placed into `target`; `picture` is
// let go of as soon as it is no longer needed.
void PlaceOnto(QImage picture, const Layout& layout, QRgb background, PictureView target) {
  const ConstPictureView whole = ViewOf(picture);
  const ConstPictureView used{whole.Row(layout.used.y()) + layout.used.x(), layout.used.width(), layout.used.height(),
                              whole.stride};
  const Size scaled = layout.placement.scaled;
  const bool shrinksDown = scaled.height<used.height, growsAcross = scaled.width> used.width;
  const bool shrinksAcross = scaled.width<used.width, growsDown = scaled.height> used.height;
  const std::int64_t repeatedSums = shrinksDown && growsAcross   ? std::int64_t{scaled.width} * used.height
                                    : shrinksAcross && growsDown ? std::int64_t{scaled.height} * used.width
                                                                 : 0;
  if (repeatedSums <= kMaxRepeatedSums) return PlaceTiled(used, layout.placement, background, target);
  const Size between = shrinksDown ? Size{used.width, scaled.height} : Size{scaled.width, used.height};
  QImage reduced(ToQSize(between), QImage::Format_RGB32);
  if (reduced.isNull()) throw std::bad_alloc();
  PlaceTiled(used, {between, {0, 0}}, background, ViewOfWritable(reduced));
  picture = QImage();
  PlaceTiled(ViewOf(reduced), layout.placement, background, target);
}

QString Lower(const QString& text) { return text.trimmed().toLower(); }

void CheckSlotNumber(int slotNumber) {
  if (slotNumber < 1 || slotNumber > kSlotCount) {
    Fail(Tr(QT_TRANSLATE_NOOP("Convert", "slot %1")).arg(slotNumber),
         Tr(QT_TRANSLATE_NOOP("Convert", "slots are numbered 1 to %1")).arg(kSlotCount));
  }
}

}  // namespace

void CheckConvertOptions(const ConvertOptions& options) {
  CheckSize(options.size);
  if (options.dither == Dither::kDiffusion && options.size.width() > kMaxDiffusionWidth) {
    Fail(Tr(QT_TRANSLATE_NOOP("Convert", "size %1 x %2")).arg(options.size.width()).arg(options.size.height()),
         Tr(QT_TRANSLATE_NOOP("Convert", "error diffusion takes at most %1 pixels in a row")).arg(kMaxDiffusionWidth));
  }
}

QImage SizePicture(const QString& inputPath, const ConvertOptions& options, FileSystem& files) {
  CheckSize(options.size);
  try {
    PreparedPicture picture = Prepare(inputPath, options, files);
    QImage sized(options.size, QImage::Format_RGB32);
    if (sized.isNull()) OutOfMemory(inputPath);
    PlaceOnto(std::move(picture.image), picture.layout, options.background.rgb(), ViewOfWritable(sized));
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

// At most two pictures are held at any time: the decoded one and the output
// it is scaled into (truncation and ordered dithering then work in place),
// or, for error diffusion and for a caller that is handed the sized picture,
// the sized picture and the output.
void ConvertPicture(const QString& inputPath, const ConvertOptions& options, FileSystem& files, WorkingImage& out,
                    const SizedPictureHook& sizedPicture) {
  CheckConvertOptions(options);
  if (options.dither == Dither::kDiffusion || sizedPicture) {
    const QImage sized = SizePicture(inputPath, options, files);
    if (sizedPicture) sizedPicture(sized);
    try {
      ToDeviceColours(sized, options.dither, out);
    } catch (const std::bad_alloc&) {
      OutOfMemory(inputPath);
    }
    return;
  }
  try {
    {
      PreparedPicture picture = Prepare(inputPath, options, files);
      out.ResizeForOverwrite(options.size.width(), options.size.height());
      PlaceOnto(std::move(picture.image), picture.layout, options.background.rgb(), out.view());
    }
    ToDeviceColours(out.view(), options.dither, out.view());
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
