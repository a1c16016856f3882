// Writes the seeds of fuzz_convert into the folder given: a small picture in
// each format Qt reads here (PNG with and without alpha, baseline and
// progressive JPEG, one with an EXIF orientation, GIF, BMP, WebP, TIFF, ICO,
// PPM), each after the option bytes fuzz_convert reads, for a few output
// sizes and fits.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <cstdio>

namespace {

QImage Picture(bool alpha) {
  QImage image(24, 16, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      image.setPixel(x, y, qRgba(x * 10, y * 15, (x ^ y) * 8, alpha ? (x * 11) & 0xFF : 255));
    }
  }
  return image;
}

QByteArray Encoded(const QImage& image, const char* format, bool progressive = false) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setProgressiveScanWrite(progressive);
  if (!writer.write(image)) std::fprintf(stderr, "no %s writer: %s\n", format, qPrintable(writer.errorString()));
  return bytes;
}

// A JPEG that says "turn me a quarter": an EXIF APP1 segment with one
// Orientation tag (6) after the start-of-image marker.
QByteArray TurnedJpeg() {
  const QByteArray jpeg = Encoded(Picture(false), "jpeg");
  const QByteArray exif("Exif\0\0II\x2A\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 32);
  const int length = int(exif.size()) + 2;
  return jpeg.left(2) + QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + exif + jpeg.mid(2);
}

// One red pixel: a two-colour table, then the LZW codes clear, 0, end.
const QByteArray kGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
    ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
    35);

QByteArray Options(int width, int height, int fit, int dither) {
  const char b[8] = {char((width - 1) & 0xFF),
                     char((width - 1) >> 8),
                     char((height - 1) & 0xFF),
                     char((height - 1) >> 8),
                     char(fit),
                     char(dither),
                     char(0x40),
                     0};
  return QByteArray(b, 8);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const struct {
    const char* name;
    QByteArray bytes;
  } pictures[] = {
      {"png", Encoded(Picture(false), "png")},
      {"png-alpha", Encoded(Picture(true), "png")},
      {"jpeg", Encoded(Picture(false), "jpeg")},
      {"jpeg-progressive", Encoded(Picture(false), "jpeg", true)},
      {"jpeg-turned", TurnedJpeg()},
      {"gif", kGif},
      {"bmp", Encoded(Picture(false), "bmp")},
      {"webp", Encoded(Picture(true), "webp")},
      {"tiff", Encoded(Picture(false), "tiff")},
      {"ico", Encoded(Picture(true), "ico")},
      {"ppm", Encoded(Picture(false), "ppm")},
  };
  const struct { int width, height, fit, dither; } shapes[] = {{8, 6, 0, 0}, {5, 40, 1, 1}, {64, 2, 2, 2}};
  int written = 0;
  for (const auto& picture : pictures) {
    if (picture.bytes.isEmpty()) continue;
    for (const auto& s : shapes) {
      QFile file(QStringLiteral("%1/%2-%3x%4").arg(argv[1], picture.name).arg(s.width).arg(s.height));
      if (!file.open(QIODevice::WriteOnly) ||
          file.write(Options(s.width, s.height, s.fit, s.dither) + picture.bytes) < 0) {
        std::perror(argv[1]);
        return 1;
      }
      ++written;
    }
  }
  std::printf("%d seeds\n", written);
  return 0;
}
