// Writes the seeds of fuzz_heif into the folder given: the HEIC and AVIF
// files of the tests (tests/heif_fixtures.h), small ones: a picture of each
// codec, one with alpha, a grid of four tiles, a grid cut to one row, and
// files declaring more than they hold, a grid far larger than its tile and
// an ispe past the limit.
#include <QFile>
#include <QString>
#include <cstdio>
#include <exception>

#include "tests/heif_fixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  using bootpane::testing::HeifCodec;
  namespace fixtures = bootpane::testing;
  try {
    const QByteArray heic = fixtures::EncodedHeif(HeifCodec::kHevc, 64, 48);
    const QByteArray avif = fixtures::EncodedHeif(HeifCodec::kAv1, 64, 48);
    const struct {
      const char* name;
      QByteArray bytes;
    } seeds[] = {
        {"picture.heic", heic},
        {"picture.avif", avif},
        {"alpha.heic", fixtures::EncodedHeif(HeifCodec::kHevc, 32, 16, true)},
        {"alpha.avif", fixtures::EncodedHeif(HeifCodec::kAv1, 32, 16, true)},
        {"grid-2x2.heic", fixtures::HeifGrid(heic, HeifCodec::kHevc, {128, 96, 128, 96, 2, 2})},
        {"grid-row.avif", fixtures::HeifGrid(avif, HeifCodec::kAv1, {192, 1, 192, 1, 3, 1})},
        {"grid-past-its-tile.heic", fixtures::HeifGrid(heic, HeifCodec::kHevc, {64, 48, 12000, 12000})},
        {"ispe-past-the-limit.heic", fixtures::WithDeclaredSize(heic, 0, 100000, 100000)},
    };
    for (const auto& seed : seeds) {
      QFile file(QStringLiteral("%1/%2").arg(QString::fromLocal8Bit(argv[1]), QString::fromLatin1(seed.name)));
      if (!file.open(QIODevice::WriteOnly) || file.write(seed.bytes) != seed.bytes.size()) {
        std::fprintf(stderr, "%s: %s\n", argv[0], qPrintable(file.errorString()));
        return 1;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
