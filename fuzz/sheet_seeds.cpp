// Writes the seeds of fuzz_dither_preview and fuzz_testcard into the two
// folders given: sized pictures in the shapes the preview lays out
// differently (smaller than the blur, a thin row, one at the panel's own
// size, a grey ramp whose truncation bands, noise), and test cards of the
// sizes that squeeze the layout, with and without a slot mark. The
// testcard's --like seeds are the container seeds with its option bytes
// before them (fuzz/run.sh).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void PutSize(Bytes& out, int width, int height) {
  for (const int value : {width - 1, height - 1}) {
    out.push_back(std::uint8_t(value & 0xFF));
    out.push_back(std::uint8_t(value >> 8));
  }
}

// The preview's input: the size, then `width` pixels of one row, repeated.
Bytes PreviewSeed(int width, int height, bool ramp) {
  Bytes seed;
  PutSize(seed, width, height);
  std::uint32_t noise = 12345;
  for (int x = 0; x < width; ++x) {
    for (int c = 0; c < 3; ++c) {
      noise = noise * 1103515245u + 12345u;
      seed.push_back(ramp ? std::uint8_t(x * 64 / width + c) : std::uint8_t(noise >> 24));
    }
  }
  return seed;
}

Bytes CardSeed(int slotNumber, int width, int height) {
  Bytes seed{std::uint8_t(slotNumber), 0};
  PutSize(seed, width, height);
  return seed;
}

bool Write(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PREVIEW_FOLDER TESTCARD_FOLDER\n", argv[0]);
    return 2;
  }
  const std::string preview = argv[1], card = argv[2];
  bool ok = Write(preview + "/ramp-64x48", PreviewSeed(64, 48, true)) &&
            Write(preview + "/ramp-200x150", PreviewSeed(200, 150, true)) &&
            Write(preview + "/noise-40x30", PreviewSeed(40, 30, false)) &&
            Write(preview + "/below-the-blur-4x4", PreviewSeed(4, 4, false)) &&
            Write(preview + "/row-1000x1", PreviewSeed(1000, 1, true)) &&
            Write(preview + "/column-1x300", PreviewSeed(1, 300, false)) &&
            Write(preview + "/past-the-limit-4000x4000", PreviewSeed(4000, 4000, false));
  const struct { int slot, width, height; } cards[] = {{1, 1, 1}, {4, 3, 2}, {8, 80, 48}, {0, 255, 255}, {7, 400, 20}};
  for (const auto& c : cards) {
    ok = ok && Write(card + "/card-" + std::to_string(c.slot) + "-" + std::to_string(c.width) + "x" +
                         std::to_string(c.height),
                     CardSeed(c.slot, c.width, c.height));
  }
  if (!ok) {
    std::perror(argv[0]);
    return 1;
  }
  return 0;
}
