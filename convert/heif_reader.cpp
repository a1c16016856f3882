#include "convert/heif_reader.h"

#include <libheif/heif.h>

#include <QColorSpace>
#include <QLibrary>
#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <new>

#include "convert/heif_boxes.h"
#include "core/error.h"
#include "core/image_limits.h"
#include "qt/window_texts.h"

namespace bootpane {

namespace {

[[noreturn]] void Fail(const QString& path, const QString& reason) {
  throw Error((path + QStringLiteral(": ") + reason).toStdString());
}

// "photo.heic: Out of memory", the window's text in the language of the line.
[[noreturn]] void OutOfMemory(const QString& path) { Fail(path, WindowText(texts::kOutOfMemory)); }

// libheif is loaded the first time a file is asked about, not when the
// program starts: it brings its codecs with it (x265, libde265, dav1d, aom),
// and loading them cost every run of bootpane-cli, a --version too, about
// three milliseconds. Each function is taken by its name and its type from
// libheif's own header.
struct Libheif {
#define BOOTPANE_LIBHEIF_FUNCTIONS(F)             \
  F(heif_check_filetype)                          \
  F(heif_context_alloc)                           \
  F(heif_context_free)                            \
  F(heif_context_get_primary_image_handle)        \
  F(heif_context_read_from_reader)                \
  F(heif_context_set_max_decoding_threads)        \
  F(heif_context_set_maximum_image_size_limit)    \
  F(heif_decode_image)                            \
  F(heif_decoding_options_alloc)                  \
  F(heif_decoding_options_free)                   \
  F(heif_image_get_height)                        \
  F(heif_image_get_plane_readonly)                \
  F(heif_image_get_width)                         \
  F(heif_image_handle_get_color_profile_type)     \
  F(heif_image_handle_get_height)                 \
  F(heif_image_handle_get_nclx_color_profile)     \
  F(heif_image_handle_get_raw_color_profile)      \
  F(heif_image_handle_get_raw_color_profile_size) \
  F(heif_image_handle_get_width)                  \
  F(heif_image_handle_has_alpha_channel)          \
  F(heif_image_handle_release)                    \
  F(heif_image_release)                           \
  F(heif_nclx_color_profile_free)
#define BOOTPANE_LIBHEIF_POINTER(name) decltype(&::name) name = nullptr;
  BOOTPANE_LIBHEIF_FUNCTIONS(BOOTPANE_LIBHEIF_POINTER)
#undef BOOTPANE_LIBHEIF_POINTER
};

// libheif, or nullptr where it is not installed or lacks a function.
const Libheif* LoadedLibheif() {
  static const std::optional<Libheif> loaded = []() -> std::optional<Libheif> {
    QLibrary library(QStringLiteral("heif"), LIBHEIF_NUMERIC_VERSION >> 24);
    if (!library.load()) return std::nullopt;
    Libheif functions;
    bool complete = true;
#define BOOTPANE_LIBHEIF_RESOLVE(name)                                          \
  functions.name = reinterpret_cast<decltype(&::name)>(library.resolve(#name)); \
  complete = complete && functions.name != nullptr;
    BOOTPANE_LIBHEIF_FUNCTIONS(BOOTPANE_LIBHEIF_RESOLVE)
#undef BOOTPANE_LIBHEIF_RESOLVE
    if (!complete) return std::nullopt;
    return functions;  // the library stays loaded: QLibrary unloads only when asked
  }();
  return loaded ? &*loaded : nullptr;
}

// Only once LoadedLibheif() has given a library.
const Libheif& Lib() { return *LoadedLibheif(); }

const Libheif& Heif(const QString& path) {
  const Libheif* heif = LoadedLibheif();
  if (!heif)
    Fail(path, QStringLiteral("reading HEIC and AVIF needs libheif (Debian's libheif1), which is not installed"));
  return *heif;
}

// libheif files a limit of its own that a file passes (too many items, a
// box too large) under memory as well; that is no want of memory.
void Check(const heif_error& error, const QString& path) {
  if (error.code == heif_error_Ok) return;
  if (error.code == heif_error_Memory_allocation_error && error.subcode != heif_suberror_Security_limit_exceeded) {
    OutOfMemory(path);
  }
  Fail(path, QString::fromUtf8(error.message));
}

// The program's one size refusal, the same as any other format's.
void CheckSize(std::int64_t width, std::int64_t height, const QString& path) {
  if (const std::optional<std::string> refusal = ImageSizeClause(width, height)) {
    Fail(path, QString::fromStdString(*refusal));
  }
}

// Every size the decode will allocate for, held to the picture limit before
// libheif reads the file: the limit is refused in the program's words, and
// libheif's own bound on a side can be the program's. Boxes that cannot be
// walked are left for libheif to name; what it reads after all is refused.
std::optional<QString> CheckDecodedSizes(QIODevice& file, const QString& path) {
  std::vector<HeifImageSize> sizes;
  try {
    sizes = HeifDecodedSizes(file);
  } catch (const HeifBoxesDamaged& e) {
    return QString::fromStdString(e.what());
  } catch (const Error& e) {
    Fail(path, QString::fromStdString(e.what()));
  }
  for (const HeifImageSize& size : sizes) CheckSize(size.width, size.height, path);
  return std::nullopt;
}

// libheif reads through these, so the file is read as the file layer opened
// it and never held whole.
int64_t Position(void* device) { return static_cast<QIODevice*>(device)->pos(); }

int Read(void* data, size_t size, void* device) {
  return static_cast<QIODevice*>(device)->read(static_cast<char*>(data), qint64(size)) == qint64(size) ? 0 : 1;
}

int Seek(int64_t position, void* device) { return static_cast<QIODevice*>(device)->seek(position) ? 0 : 1; }

heif_reader_grow_status WaitForSize(int64_t size, void* device) {
  return size <= static_cast<QIODevice*>(device)->size() ? heif_reader_grow_status_size_reached
                                                         : heif_reader_grow_status_size_beyond_eof;
}

const heif_reader kReader = {1, Position, Read, Seek, WaitForSize};

struct ContextFree {
  void operator()(heif_context* c) const { Lib().heif_context_free(c); }
};
struct HandleFree {
  void operator()(heif_image_handle* h) const { Lib().heif_image_handle_release(h); }
};
struct ImageFree {
  void operator()(heif_image* i) const { Lib().heif_image_release(i); }
};
struct OptionsFree {
  void operator()(heif_decoding_options* o) const { Lib().heif_decoding_options_free(o); }
};

// The colour space the pixels are in: an ICC profile as given, or the nclx
// primaries phones use (Display P3) with sRGB's curve; sRGB otherwise.
QColorSpace ColourSpaceOf(const heif_image_handle* handle) {
  switch (Lib().heif_image_handle_get_color_profile_type(handle)) {
    case heif_color_profile_type_prof:
    case heif_color_profile_type_rICC: {
      QByteArray icc(qsizetype(Lib().heif_image_handle_get_raw_color_profile_size(handle)), Qt::Uninitialized);
      if (Lib().heif_image_handle_get_raw_color_profile(handle, icc.data()).code != heif_error_Ok) return {};
      return QColorSpace::fromIccProfile(icc);
    }
    case heif_color_profile_type_nclx: {
      // libheif hands the profile over even where it reports a value it does
      // not know (a damaged colr box): it is freed either way.
      heif_color_profile_nclx* nclx = nullptr;
      const bool read = Lib().heif_image_handle_get_nclx_color_profile(handle, &nclx).code == heif_error_Ok;
      const bool p3 = read && nclx && nclx->color_primaries == heif_color_primaries_SMPTE_EG_432_1;
      Lib().heif_nclx_color_profile_free(nclx);
      if (p3) return QColorSpace(QColorSpace::Primaries::DciP3D65, QColorSpace::TransferFunction::SRgb);
      return {};
    }
    default: return {};
  }
}

// The decoded RGB(A) plane copied row by row into a Qt image of its own.
QImage ToQImage(const heif_image* image, bool alpha, const QString& path) {
  const int width = Lib().heif_image_get_width(image, heif_channel_interleaved);
  const int height = Lib().heif_image_get_height(image, heif_channel_interleaved);
  int stride = 0;
  const uint8_t* plane = Lib().heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
  if (!plane || width < 1 || height < 1) Fail(path, QStringLiteral("no picture was decoded"));
  // A coded picture may hold another size than its boxes said.
  CheckSize(width, height, path);
  QImage out(width, height, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  if (out.isNull()) OutOfMemory(path);
  const std::size_t rowBytes = std::size_t(width) * (alpha ? 4 : 3);
  for (int y = 0; y < height; ++y) std::copy_n(plane + std::ptrdiff_t(y) * stride, rowBytes, out.scanLine(y));
  return out;
}

}  // namespace

bool IsHeif(const QByteArray& start) {
  // Every HEIF file begins with its file-type box; most pictures are asked
  // about without libheif being loaded.
  if (start.mid(4, 4) != "ftyp") return false;
  if (const Libheif* heif = LoadedLibheif()) {
    const heif_filetype_result kind =
        heif->heif_check_filetype(reinterpret_cast<const uint8_t*>(start.constData()), int(start.size()));
    return kind == heif_filetype_yes_supported || kind == heif_filetype_yes_unsupported;
  }
  // Without libheif, the brands of phones' photos, so that the error says what is missing.
  static const QByteArray kBrands[] = {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1", "avif", "avis"};
  return std::find(std::begin(kBrands), std::end(kBrands), start.mid(8, 4)) != std::end(kBrands);
}

QImage ReadHeif(QIODevice& file, const QString& path) {
  Heif(path);  // loaded, or the error that says it is missing
  const std::optional<QString> unwalkable = CheckDecodedSizes(file, path);
  if (!file.seek(0)) Fail(path, QStringLiteral("the file cannot be read"));
  const std::unique_ptr<heif_context, ContextFree> context(Lib().heif_context_alloc());
  if (!context) OutOfMemory(path);
  // The sizes were checked above; libheif's own bound on a side (32768 by
  // default, which refuses a picture of 40000 x 1) is the program's row.
  Lib().heif_context_set_maximum_image_size_limit(context.get(), int(kMaxImageWidth));
  // Tiles one after the other: decoded side by side, each would be held at once.
  Lib().heif_context_set_max_decoding_threads(context.get(), 0);
  Check(Lib().heif_context_read_from_reader(context.get(), &kReader, &file, nullptr), path);
  if (unwalkable) Fail(path, QStringLiteral("its boxes are damaged (%1)").arg(*unwalkable));
  heif_image_handle* rawHandle = nullptr;
  Check(Lib().heif_context_get_primary_image_handle(context.get(), &rawHandle), path);
  const std::unique_ptr<heif_image_handle, HandleFree> handle(rawHandle);
  CheckSize(Lib().heif_image_handle_get_width(handle.get()), Lib().heif_image_handle_get_height(handle.get()), path);

  const bool alpha = Lib().heif_image_handle_has_alpha_channel(handle.get()) != 0;
  // Transformations (irot, imir, clap) are applied: the picture comes upright.
  const std::unique_ptr<heif_decoding_options, OptionsFree> options(Lib().heif_decoding_options_alloc());
  options->ignore_transformations = 0;
  heif_image* rawImage = nullptr;
  Check(Lib().heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                                alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get()),
        path);
  const std::unique_ptr<heif_image, ImageFree> image(rawImage);
  QImage picture = ToQImage(image.get(), alpha, path);
  picture.setColorSpace(ColourSpaceOf(handle.get()));
  return picture;
}

}  // namespace bootpane
