/*
 * Builds HEIF and AVIF test files in memory, with every libheif failure turned into
 * std::runtime_error by Require. Single pictures are coded by libheif and gathered through a
 * writer callback in Encoded. WithDeclaredSize patches an `ispe` box of such a file in place.
 * HeifGrid takes the codec configuration, tile size and coded bytes out of an encoded file and
 * writes a new file box by box through Box, FullBox and GridMeta. It builds the meta box twice,
 * first to measure it and then with the real tile offset.
 */
#include "tests/heif_fixtures.h"

#include <libheif/heif.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace bootpane::testing {

namespace {

// Any status other than heif_error_Ok throws with the call's name and libheif's message, so a
// fixture never returns bytes from a failed step.
void Require(const heif_error& error, const char* what) {
  if (error.code != heif_error_Ok) throw std::runtime_error(std::string(what) + ": " + error.message);
}

// Big-endian, as every number of the format.
void Put(QByteArray& out, std::uint64_t value, int bytes) {
  // Writes the low `bytes` bytes of `value`, highest first: value 0x0102 with bytes 4 appends 00
  // 00 01 02. Bits above `bytes` are dropped.
  for (int i = bytes - 1; i >= 0; --i) out += char(value >> (8 * i) & 0xFF);
}

// The size field counts the 8 header bytes (4 of size, 4 of type), so an 8-byte payload gives a
// size of 16. `type` must have four characters.
QByteArray Box(const char* type, const QByteArray& payload) {
  QByteArray box;
  Put(box, std::uint64_t(8 + payload.size()), 4);
  return box + QByteArray(type, 4) + payload;
}

// A full box: version 0, no flags, then the payload.
QByteArray FullBox(const char* type, const QByteArray& payload) { return Box(type, QByteArray(4, '\0') + payload); }

// Reads four big-endian bytes from `at`; the caller keeps at + 4 within `bytes`.
std::uint32_t Get32(const QByteArray& bytes, qsizetype at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | std::uint8_t(bytes[at + i]);
  return value;
}

// The whole box of `type` found first in `file`, its size field included.
QByteArray FindBox(const QByteArray& file, const char* type) {
  // Searches the raw bytes rather than walking the box tree, so the first match anywhere counts. A
  // match before offset 4 leaves no room for a size field and is treated as absent.
  const qsizetype at = file.indexOf(QByteArray(type, 4));
  if (at < 4) throw std::runtime_error(std::string("no ") + type + " box");
  return file.mid(at - 4, Get32(file, at - 4));
}

// The payload of the top-level box of `type`.
QByteArray TopLevelPayload(const QByteArray& file, const char* type) {
  // Steps from box to box by their sizes. A size under 8, which this walk cannot step over, ends
  // the search, and the function throws.
  for (qsizetype at = 0; at + 8 <= file.size();) {
    const std::uint32_t size = Get32(file, at);
    if (size < 8) break;
    if (file.mid(at + 4, 4) == type) return file.mid(at + 8, size - 8);
    at += size;
  }
  throw std::runtime_error(std::string("no top-level ") + type + " box");
}

// Produces 20 bytes: size, type, version and flags, then width and height. HeifGrid reads at 12
// and 16, and WithDeclaredSize writes at the type plus 8, on this layout.
QByteArray Ispe(std::uint32_t width, std::uint32_t height) {
  QByteArray size;
  Put(size, width, 4);
  Put(size, height, 4);
  return FullBox("ispe", size);
}

// The meta box of a grid, item 1, over `tiles` tile items from 2 on, each
// read from `tileOffset` in the file.
QByteArray GridMeta(const QByteArray& config, const char* tileType, const HeifGridShape& shape, std::uint32_t tileWidth,
                    std::uint32_t tileHeight, std::uint32_t tileOffset, std::uint32_t tileLength) {
  // Item 1 is the grid and items 2 to 1 + tiles are its tiles, so a 2 x 2 grid uses ids 1 to 5.
  const int tiles = shape.columns * shape.rows;
  QByteArray handler(4, '\0');
  handler += "pict" + QByteArray(13, '\0');  // three reserved words and an empty name
  QByteArray primary;
  // The primary item is the grid, id 1, as a 16-bit id (version 0).
  Put(primary, 1, 2);
  QByteArray infos;
  Put(infos, std::uint64_t(1 + tiles), 2);
  for (int id = 1; id <= 1 + tiles; ++id) {
    QByteArray info;
    info += char(2);  // version 2: 16-bit ids and an item type
    info += QByteArray(3, '\0');
    Put(info, std::uint64_t(id), 2);
    Put(info, 0, 2);  // no protection
    // The item type is followed by a zero byte: an empty item name.
    info += QByteArray(id == 1 ? "grid" : tileType, 4) + '\0';
    infos += Box("infe", info);
  }
  QByteArray derived;
  // A single dimg reference runs from item 1 to every tile, in id order.
  Put(derived, 1, 2);
  Put(derived, std::uint64_t(tiles), 2);
  for (int id = 2; id <= 1 + tiles; ++id) Put(derived, std::uint64_t(id), 2);
  // The grid's flag selects 32-bit output sizes. An outputWidth of 70000 exceeds 0xFFFF, so both
  // sizes are written as 4 bytes.
  const bool wide = shape.outputWidth > 0xFFFF || shape.outputHeight > 0xFFFF;
  QByteArray grid;
  grid += char(0);
  grid += char(wide ? 1 : 0);
  // Rows and columns are stored minus one, one byte each, so a single row is written as 0.
  grid += char(shape.rows - 1);
  grid += char(shape.columns - 1);
  Put(grid, shape.outputWidth, wide ? 4 : 2);
  Put(grid, shape.outputHeight, wide ? 4 : 2);
  // Version 1: the grid's data in idat, each tile's in the file; 32-bit
  // offsets and lengths, no base offset.
  QByteArray locations;
  locations += char(1);
  locations += QByteArray(3, '\0');
  // The high nibble is the offset size (4) and the low nibble the length size (4). The next byte
  // gives base offset size 0 and index size 0.
  locations += char(0x44);
  locations += char(0);
  Put(locations, std::uint64_t(1 + tiles), 2);
  for (int id = 1; id <= 1 + tiles; ++id) {
    Put(locations, std::uint64_t(id), 2);
    // Method 1 reads the grid item from idat, at offset 0 for grid.size() bytes. Method 0 reads
    // each tile from the file, all at the same tileOffset and tileLength, so every tile decodes
    // the same bytes.
    Put(locations, id == 1 ? 1 : 0, 2);  // construction method
    Put(locations, 0, 2);                // this file
    Put(locations, 1, 2);                // one extent
    Put(locations, id == 1 ? 0 : tileOffset, 4);
    Put(locations, id == 1 ? std::uint64_t(grid.size()) : tileLength, 4);
  }
  // Properties 1: the grid's ispe, 2: the tiles' codec configuration (essential), 3: the tiles' ispe.
  const QByteArray properties =
      Box("ipco", Ispe(shape.declaredWidth, shape.declaredHeight) + config + Ispe(tileWidth, tileHeight));
  QByteArray associations;
  // The ipma entry count is 32 bits. Version 0 without flags means 16-bit item ids and one-byte
  // associations.
  Put(associations, std::uint64_t(1 + tiles), 4);
  for (int id = 1; id <= 1 + tiles; ++id) {
    Put(associations, std::uint64_t(id), 2);
    if (id == 1) {
      // The grid gets one association: property 1, its ispe, not marked essential.
      associations += char(1) + QByteArray(1, char(1));
    } else {
      // Each tile gets two associations: property 2, the codec configuration, made essential by
      // the 0x80 bit, then property 3, its ispe.
      associations += char(2) + QByteArray(1, char(0x80 | 2)) + QByteArray(1, char(3));
    }
  }
  // Tile offsets count from the file's start, so the order of boxes inside meta moves no offset;
  // only meta's total size matters to HeifGrid.
  return FullBox("meta", FullBox("hdlr", handler) + FullBox("pitm", primary) + FullBox("iinf", infos) +
                             FullBox("iref", Box("dimg", derived)) +
                             Box("iprp", properties + FullBox("ipma", associations)) + Box("idat", grid) +
                             Box("iloc", locations));
}

// `image` coded and written, the image released; with `nclx`, the colour
// box says it.
QByteArray Encoded(heif_image* image, heif_compression_format format, int quality, heif_color_profile_nclx* nclx) {
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  Require(heif_context_get_encoder_for_format(context, format, &encoder), "heif_context_get_encoder_for_format");
  heif_encoder_set_lossy_quality(encoder, quality);
  heif_encoding_options* options = nullptr;  // libheif's defaults
  // With a profile, an options struct carries it to the encoder. The workaround flag is cleared so
  // the colour box is written.
  if (nclx) {
    options = heif_encoding_options_alloc();
    options->output_nclx_profile = nclx;
    options->macOS_compatibility_workaround_no_nclx_profile = 0;
  }
  Require(heif_context_encode_image(context, image, encoder, options, nullptr), "heif_context_encode_image");
  // The options only borrow `nclx`, and the caller frees it.
  if (options) heif_encoding_options_free(options);
  struct Collected {
    QByteArray bytes;
  } collected;
  // The callback appends each chunk to the Collected passed as userdata, so the whole file ends up
  // in `collected.bytes`.
  heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* userdata) {
                       static_cast<Collected*>(userdata)->bytes.append(static_cast<const char*>(data), qsizetype(size));
                       return heif_error{heif_error_Ok, heif_suberror_Unspecified, "Success"};
                     }};
  Require(heif_context_write(context, &writer, &collected), "heif_context_write");
  heif_encoder_release(encoder);
  heif_image_release(image);
  heif_context_free(context);
  return collected.bytes;
}

}  // namespace

QByteArray EncodedHeif(HeifCodec codec, int width, int height, bool alpha) {
  // The encoder is checked before any image is made, so a missing codec gives one plain error.
  const heif_compression_format format = codec == HeifCodec::kHevc ? heif_compression_HEVC : heif_compression_AV1;
  if (!heif_have_encoder_for_format(format)) throw std::runtime_error("libheif has no encoder for the test pictures");
  heif_image* image = nullptr;
  Require(heif_image_create(width, height, heif_colorspace_RGB,
                            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &image),
          "heif_image_create");
  // A single 8-bit interleaved plane holds all three or four channels of each pixel.
  Require(heif_image_add_plane(image, heif_channel_interleaved, width, height, 8), "heif_image_add_plane");
  int stride = 0;
  std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  const int channels = alpha ? 4 : 3;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Rows are addressed by the returned stride, which may exceed width times channels.
      std::uint8_t* pixel = plane + std::ptrdiff_t(y) * stride + x * channels;
      // Red rises across the picture and green down it. max(1, width - 1) keeps a one-pixel-wide
      // picture from dividing by zero; with width 5, x 4 gives 4 * 255 / 4 = 255.
      pixel[0] = std::uint8_t(x * 255 / std::max(1, width - 1));
      pixel[1] = std::uint8_t(y * 255 / std::max(1, height - 1));
      pixel[2] = 128;
      // The cast wraps alpha modulo 256: at x + y = 64 it gives 0.
      if (alpha) pixel[3] = std::uint8_t((x + y) * 4);
    }
  }
  return Encoded(image, format, 80, nullptr);
}

QByteArray EncodedHeifOfColour(HeifCodec codec, int width, int height, std::uint32_t rgb, int primaries) {
  const heif_compression_format format = codec == HeifCodec::kHevc ? heif_compression_HEVC : heif_compression_AV1;
  if (!heif_have_encoder_for_format(format)) throw std::runtime_error("libheif has no encoder for the test pictures");
  heif_image* image = nullptr;
  Require(heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image),
          "heif_image_create");
  Require(heif_image_add_plane(image, heif_channel_interleaved, width, height, 8), "heif_image_add_plane");
  int stride = 0;
  std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* pixel = plane + std::ptrdiff_t(y) * stride + x * 3;
      // The colour is split into bytes, so 0x336699 gives 0x33, 0x66 and 0x99.
      pixel[0] = std::uint8_t(rgb >> 16);
      pixel[1] = std::uint8_t(rgb >> 8);
      pixel[2] = std::uint8_t(rgb);
    }
  }
  heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
  Require(heif_nclx_color_profile_set_color_primaries(nclx, std::uint16_t(primaries)), "the nclx primaries");
  Require(heif_nclx_color_profile_set_transfer_characteristics(nclx, heif_transfer_characteristic_IEC_61966_2_1),
          "the nclx transfer");
  Require(heif_nclx_color_profile_set_matrix_coefficients(nclx, heif_matrix_coefficients_ITU_R_BT_601_6),
          "the nclx matrix");
  nclx->full_range_flag = 1;
  // The image carries the profile, and Encoded also passes it in the options so the written colour
  // box states it.
  Require(heif_image_set_nclx_color_profile(image, nclx), "heif_image_set_nclx_color_profile");
  QByteArray encoded;
  // Encoded releases the image itself, but `nclx` must be freed here on both the success and the
  // failure path.
  try {
    encoded = Encoded(image, format, 95, nclx);
  } catch (...) {
    heif_nclx_color_profile_free(nclx);
    throw;
  }
  heif_nclx_color_profile_free(nclx);
  return encoded;
}

QByteArray WithDeclaredSize(QByteArray encoded, int index, std::uint32_t width, std::uint32_t height) {
  qsizetype at = -1;
  // Finds occurrence index + 1 of "ispe" in the raw bytes; index 0 is the first.
  for (int i = 0; i <= index; ++i) {
    at = encoded.indexOf("ispe", at + 1);
    if (at < 0) throw std::runtime_error("no such ispe box");
  }
  QByteArray size;
  Put(size, width, 4);
  Put(size, height, 4);
  // The box size stays the same, so no offset elsewhere in the file moves.
  return encoded.replace(at + 8, 8, size);  // after the type, the version and the flags
}

QByteArray HeifGrid(const QByteArray& encoded, HeifCodec codec, const HeifGridShape& shape) {
  // The configuration box is copied whole, size field included, into the grid's property
  // container.
  const QByteArray config = FindBox(encoded, codec == HeifCodec::kHevc ? "hvcC" : "av1C");
  const QByteArray ispe = FindBox(encoded, "ispe");
  // Width and height sit at offsets 12 and 16 of the ispe box, after size, type, version and
  // flags.
  const std::uint32_t tileWidth = Get32(ispe, 12), tileHeight = Get32(ispe, 16);
  // libheif writes one picture's coded bytes, and nothing else, in its mdat.
  const QByteArray coded = TopLevelPayload(encoded, "mdat");
  const char* tileType = codec == HeifCodec::kHevc ? "hvc1" : "av01";
  QByteArray brands;
  // The ftyp box holds the major brand, a zero minor version, then the compatible brands mif1 and
  // the codec's.
  brands += codec == HeifCodec::kHevc ? "heic" : "avif";
  Put(brands, 0, 4);
  brands += codec == HeifCodec::kHevc ? "mif1heic" : "mif1avif";
  const QByteArray fileType = Box("ftyp", brands);
  // The meta box's size does not depend on the offset it holds.
  const qsizetype metaSize = GridMeta(config, tileType, shape, tileWidth, tileHeight, 0, 0).size();
  // The tile bytes start right at mdat's payload: with a 24-byte ftyp and a 300-byte meta the
  // offset is 24 + 300 + 8 = 332.
  const auto tileOffset = std::uint32_t(fileType.size() + metaSize + 8);
  return fileType + GridMeta(config, tileType, shape, tileWidth, tileHeight, tileOffset, std::uint32_t(coded.size())) +
         Box("mdat", coded);
}

}  // namespace bootpane::testing
