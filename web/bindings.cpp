// The browser page's way into the core (embind): pack, unpack, a slot file
// read for the view, a picture the browser decoded made into a slot file,
// and the pictures drawn to look at (the test card, the sheet of a
// container, the dither preview; core/sheets/). Every format and pixel rule
// is the core's; what is here is the page's side of the files and pictures:
//
//   files     the page holds them in JavaScript (Uint8Array) and the core
//             reads them where it asks, block by block (PageFile); what the
//             core writes goes back to JavaScript the same way (PageSink),
//             so the module's memory holds pictures, never whole files;
//   pictures  the Page keeps at most two of the largest kind at a time: the
//             one shown and the one being loaded, or a picture being made
//             and what it is made into (see Page);
//   commands  pack and unpack are the core's own (core/commands/), run over
//             the page's files (PageFiles), so the page refuses what
//             bootpane-cli refuses, by the same code;
//   failures  come back as data, never as exceptions across the boundary:
//             { ok: false, error: { text, slot, about, textNamesSlot,
//             namesFile, ioCode, named, size, kind } }, for the page to
//             word as bootpane-cli does ("slot 3: x.bmp: Bitmap image is
//             not valid"), in its own language from the data beside the
//             core's English text (see Failure).
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <functional>
#include <map>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/bmp/bmp_reader.h"
#include "core/bmp/bmp_writer.h"
#include "core/commands/pack.h"
#include "core/commands/unpack.h"
#include "core/commands/working_image.h"
#include "core/container/container_reader.h"
#include "core/container/container_writer.h"
#include "core/container/entry_pixels.h"
#include "core/container/file_kind.h"
#include "core/error.h"
#include "core/files/file_system.h"
#include "core/image_limits.h"
#include "core/pixels/dithers.h"
#include "core/pixels/picture.h"
#include "core/pixels/pixel_rows.h"
#include "core/pixels/placement.h"
#include "core/pixels/smooth_scale.h"
#include "core/sheets/container_sheet.h"
#include "core/sheets/dither_preview.h"
#include "core/sheets/test_card.h"

namespace bootpane::web {

namespace {

using emscripten::typed_memory_view;
using emscripten::val;

// ---- Files in JavaScript ----

std::size_t LengthOf(const val& bytes) { return std::size_t(bytes["length"].as<double>()); }

// A Uint8Array of the page's, read where the core asks.
class PageFile final : public RandomAccessFile {
 public:
  explicit PageFile(val bytes) : bytes_(std::move(bytes)), size_(LengthOf(bytes_)) {}
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t size) override {
    if (offset >= size_) return 0;
    const std::size_t count = std::min<std::uint64_t>(size, size_ - offset);
    val(typed_memory_view(count, dst))
        .call<void>("set", bytes_.call<val>("subarray", double(offset), double(offset + count)));
    return count;
  }

 private:
  val bytes_;
  std::uint64_t size_;
};

// Bytes handed to a JavaScript function as they are written: a view into
// the module's memory, valid only during the call (the function copies it).
class PageSink final : public ByteSink {
 public:
  explicit PageSink(val write) : write_(std::move(write)) {}
  void Write(const std::uint8_t* src, std::size_t size) override { write_(val(typed_memory_view(size, src))); }

 private:
  val write_;
};

// A random-access file read forwards, which it owns.
class PageStream final : public ByteSource {
 public:
  explicit PageStream(std::unique_ptr<RandomAccessFile> file) : file_(std::move(file)), reader_(*file_) {}
  std::size_t ReadSome(std::uint8_t* dst, std::size_t size) override { return reader_.ReadSome(dst, size); }

 private:
  std::unique_ptr<RandomAccessFile> file_;
  SequentialReader reader_;
};

// What a command writes, handed to JavaScript chunk by chunk as it comes.
// The page takes a command's files only once the command has succeeded,
// so putting one in place, or taking it back, is nothing here.
using PageWrite = std::function<void(const std::string& name, val chunk)>;

class PageOutput final : public ReplacementFile {
 public:
  PageOutput(const PageWrite& write, std::string name) : write_(write), name_(std::move(name)) {}
  void Write(const std::uint8_t* src, std::size_t size) override { write_(name_, val(typed_memory_view(size, src))); }
  void Commit() override {}
  void Undo() override {}

 private:
  const PageWrite& write_;
  std::string name_;
};

// The page's files as the core's commands see them: the ones it holds
// (Uint8Array, by name, read where the core asks) and the ones a command
// writes (PageWrite). Removing is the page's own affair, once the command
// has said which slots lose their file.
class PageFiles final : public FileSystem {
 public:
  explicit PageFiles(PageWrite write = {}) : write_(std::move(write)) {}

  void Hold(const std::filesystem::path& name, val bytes) { held_.insert_or_assign(name.generic_string(), bytes); }

  bool Exists(const std::filesystem::path& path) override { return held_.contains(path.generic_string()); }
  std::unique_ptr<ByteSource> OpenForReading(const std::filesystem::path& path) override {
    return std::make_unique<PageStream>(OpenForRandomAccess(path));
  }
  std::unique_ptr<RandomAccessFile> OpenForRandomAccess(const std::filesystem::path& path) override {
    const auto found = held_.find(path.generic_string());
    if (found == held_.end()) throw IoError(kIoFileNotFound);
    return std::make_unique<PageFile>(found->second);
  }
  std::unique_ptr<ReplacementFile> CreateReplacement(const std::filesystem::path& target) override {
    return std::make_unique<PageOutput>(write_, target.generic_string());
  }
  bool Delete(const std::filesystem::path&) override { return false; }

 private:
  std::map<std::string, val> held_;
  PageWrite write_;
};

// The names the page's commands give its files.
const std::filesystem::path kSlotFolder = "slots";
const std::filesystem::path kPackedName = "StartUpRes.dll";

// The slot a written file's name stands for ("slots/3.bmp": 2).
int SlotOfName(const std::string& name) {
  for (int i = 0; i < kSlotCount; ++i) {
    if (name == (kSlotFolder / SlotFileName(i)).generic_string()) return i;
  }
  return -1;
}

// ---- Results ----

// What a failure was about, for the page's wording: the slot (-1 for none)
// and which file: the slot's own ("slot") or the container ("container").
struct Place {
  int slot = -1;
  const char* about = "container";
};

const char* FailureName(FileFailure failure) {
  switch (failure) {
    case FileFailure::kCannotOpen: return "cannotOpen";
    case FileFailure::kCannotCreate: return "cannotCreate";
    case FileFailure::kCannotCreateFolder: return "cannotCreateFolder";
    case FileFailure::kNotAContainer: return "notAContainer";
  }
  return "cannotOpen";
}

// The sides of a picture refused for its size and the rule it breaks, as
// ImageSizeClause words it: a negative side, or more than `limit` pixels,
// in all or (perRow) in its one row.
val SizeRefusal(std::int64_t width, std::int64_t height) {
  val size = val::object();
  size.set("width", double(width));
  size.set("height", double(height));
  const bool negative = width < 0 || height < 0;
  // Only the row's width is wrong when the pixels alone would fit.
  const bool perRow = !negative && width > kMaxImageWidth && height <= kMaxImagePixels / width;
  size.set("negative", negative);
  size.set("perRow", perRow);
  size.set("limit", double(perRow ? kMaxImageWidth : kMaxImagePixels));
  return size;
}

// { ok: false, error }: the core's text, where it stands, and the data the
// page words it from in its own language: the file layer's code (ioCode,
// 0 for none), the parts of a text that names its file (named: { failure,
// file, detail }, detail the kind of file for "notAContainer"), the sides
// of a picture refused for its size (size), or the kind of a file read as
// a container that is none (kind).
val Failure(const FailureCause& cause, const Place& place) {
  val error = val::object();
  error.set("text", cause.text);
  error.set("slot", place.slot);
  error.set("about", std::string(place.about));
  error.set("textNamesSlot", cause.textNamesSlot);
  error.set("namesFile", cause.namedFile.has_value());
  error.set("ioCode", cause.ioCode);
  if (cause.namedFile) {
    val named = val::object();
    named.set("failure", std::string(FailureName(cause.namedFile->failure)));
    named.set("file", cause.namedFile->file);
    named.set("detail", cause.namedFile->detail);
    error.set("named", named);
  }
  if (cause.refusedSize) error.set("size", SizeRefusal(cause.refusedSize->first, cause.refusedSize->second));
  val result = val::object();
  result.set("ok", false);
  result.set("error", error);
  return result;
}

val Success() {
  val result = val::object();
  result.set("ok", true);
  return result;
}

// Runs `steps` and turns what escapes into a failure at `place` as the
// steps last set it. A shortage anywhere is told as "Out of memory".
template <typename Steps>
val Guarded(Place& place, Steps steps) {
  try {
    return steps();
  } catch (const CommandError& e) {
    // Where a command was when it failed: at a slot's own file, or at the
    // container (its entries are slots too).
    const FailureCause& cause = e.cause();
    const bool atSlotFile = cause.place.slot >= 0 && cause.place.file.parent_path() == kSlotFolder;
    return Failure(cause, {cause.place.slot, atSlotFile ? "slot" : "container"});
  } catch (const std::bad_alloc&) {
    return Failure(CauseOf(Error(texts::kOutOfMemory), {}), place);
  } catch (const ForeignFileError& e) {
    FailureCause cause = CauseOf(e, {});
    val failure = Failure(cause, place);
    failure["error"].set("kind", e.kind());
    return failure;
  } catch (const std::exception& e) {
    return Failure(CauseOf(e, {}), place);
  }
}

// ---- Pixels for the canvas ----

// A canvas's ImageData holds red, green, blue and alpha bytes.
void RgbaFromPixels(const std::uint32_t* src, std::size_t count, bool device, std::uint8_t* dst) {
  for (std::size_t i = 0; i < count; ++i, dst += 4) {
    ColorValue c = ColorFromRgb32(src[i]);
    if (device) c = Rgb565ToColor(ColorToRgb565(c));
    dst[0] = std::uint8_t(c);
    dst[1] = std::uint8_t(c >> 8);
    dst[2] = std::uint8_t(c >> 16);
    dst[3] = 0xFF;
  }
}

// In place: red, green, blue, alpha bytes (getImageData, straight alpha)
// to the core's 0xAARRGGBB.
void PixelsFromRgba(PictureView pixels) {
  for (int y = 0; y < pixels.height; ++y) {
    std::uint32_t* row = pixels.Row(y);
    for (int x = 0; x < pixels.width; ++x) {
      const std::uint32_t rgba = row[x];  // little-endian: R in the low byte
      row[x] = (rgba & 0xFF00FF00u) | ((rgba & 0xFFu) << 16) | ((rgba >> 16) & 0xFFu);
    }
  }
}

}  // namespace

// The pictures of one page. Which of them exist at once is what bounds the
// module's memory:
//   shown + spare      a slot file read for the view, into the spare so that
//                      a failed read leaves the shown picture whole; the
//                      spare's memory is reused for the next of that size;
//   source + sized     a decoded picture being sized for a slot; the source
//                      is let go as soon as it is sized;
//   sized + device     the sized picture and its device colours, kept while
//                      the slot is shown, so a change of dither costs no
//                      decode.
// Each step lets go of what it does not keep before it takes memory, so no
// more than two pictures of the largest size are ever held.
class Page {
 public:
  enum Which { kShown = 0, kSized = 1, kDevice = 2 };

  // slots: eight Uint8Array or null. write(chunk) receives the container.
  // Afterwards the last picture packed is the one shown, as the window ends
  // on it: result.shown is its slot, or -1.
  val Pack(val slots, val write) {
    Place place;
    return Guarded(place, [&] {
      ForgetMadePicture();
      PageFiles files([&write](const std::string&, val chunk) { write(chunk); });
      PackRequest request{kPackedName, {}};
      for (int i = 0; i < kSlotCount; ++i) {
        const val file = slots[i];
        if (file.isNull() || file.isUndefined()) continue;
        request.slotFiles[std::size_t(i)] = kSlotFolder / SlotFileName(i);
        files.Hold(request.slotFiles[std::size_t(i)], file);
      }
      PackProgress quietly;
      const CommandReport report = bootpane::Pack(request, {files, image_}, quietly);
      val entries = val::array();
      int last = -1;
      for (int i = 0; i < kSlotCount; ++i) {
        const std::optional<Size>& picture = report.perSlot[std::size_t(i)].picture;
        entries.set(i, Entry(picture.has_value(), picture ? picture->width : 0, picture ? picture->height : 0));
        if (picture) last = i;
      }
      val result = Success();
      result.set("entries", entries);
      result.set("shown", last);
      return result;
    });
  }

  // The container `name` unpacked: each slot file it holds goes to
  // files.write(index, chunk) as it is written, and files.bytes(index)
  // gives it back whole. result.slots[i].state is "written" (with the
  // picture's width and height as the file reads back, and a thumbnail of at
  // most thumbWidth x thumbHeight), "removed" (the entry holds no picture)
  // or "untouched" (the file ended before it). The last picture written is
  // the one shown after.
  val Unpack(val container, val files, int thumbWidth, int thumbHeight, std::string name) {
    Place place;
    return Guarded(place, [&] {
      ForgetMadePicture();
      PageFiles pageFiles(
          [&files](const std::string& file, val chunk) { files.call<void>("write", SlotOfName(file), chunk); });
      const std::filesystem::path containerName = name.empty() ? kPackedName : std::filesystem::path(name);
      pageFiles.Hold(containerName, container);
      val slots = val::array();
      for (int i = 0; i < kSlotCount; ++i) slots.set(i, State("untouched"));
      PageUnpackProgress progress(*this, pageFiles, files, slots, thumbWidth, thumbHeight);
      const UnpackRequest request{containerName, [] { return kSlotFolder; }};
      bootpane::Unpack(request, {pageFiles, image_}, progress);
      val result = Success();
      result.set("slots", slots);
      return result;
    });
  }

  // A slot file read for the view (a 0-byte file is an empty picture).
  // Fails as the pack would on it, naming `index`'s slot.
  val Show(val bytes, int index) {
    Place place{index, "slot"};
    return Guarded(place, [&] {
      ForgetMadePicture();
      PageFiles files;
      const std::filesystem::path name = kSlotFolder / SlotFileName(index);
      files.Hold(name, bytes);
      LoadSlotFile(name, index, files);
      return WithSize(Success(), image_.Width(), image_.Height());
    });
  }

  // A picture the browser decoded, width x height: the view to fill with
  // its red, green, blue and alpha bytes (straight alpha), valid until the
  // module's memory next grows, so it is filled at once.
  val BeginPicture(int width, int height, int index) {
    Place place{index, "slot"};
    return Guarded(place, [&] {
      ForgetMadePicture();
      image_.Release();
      source_ = Picture(width, height, HeapPictureMemory());
      val result = Success();
      result.set("pixels", val(typed_memory_view(source_.bytes(), reinterpret_cast<std::uint8_t*>(source_.pixels()))));
      return result;
    });
  }

  // The picture begun, sized as `bootpane-cli convert` sizes it: placed by
  // PlacePicture for `fit` (0 cover, 1 contain, 2 stretch), scaled and put
  // on `background` (0xRRGGBB).
  val SizePicture(int width, int height, int fit, std::uint32_t background, int index) {
    Place place{index, "slot"};
    return Guarded(place, [&] {
      CheckImageSize(width, height);
      // Premultiplied before it is scaled, as Qt scales a picture with alpha.
      PixelsFromRgba(source_.view());
      PremultiplyAlpha(source_.view());
      sized_ = Picture();
      sized_ = Picture(width, height, HeapPictureMemory());
      const Placement placement =
          PlacePicture({source_.width(), source_.height()}, {width, height}, static_cast<Fit>(fit));
      PlaceOnBackground(source_.view(), placement, background, sized_.view());
      source_ = Picture();
      return WithSize(Success(), width, height);
    });
  }

  // The sized picture in device colours by `dither` (0 none, 1 ordered,
  // 2 diffusion), written as the slot's BMP file to write(chunk).
  val MakeDeviceFile(int dither, val write, int index) {
    Place place{index, "slot"};
    return Guarded(place, [&] {
      if (sized_.empty()) throw Error("no picture has been sized");
      if (device_.width() != sized_.width() || device_.height() != sized_.height()) {
        device_ = Picture();
        device_ = Picture(sized_.width(), sized_.height(), HeapPictureMemory());
      }
      ToDeviceColours(sized_.view(), static_cast<Dither>(dither), device_.view());
      PageSink sink(std::move(write));
      BufferedWriter out(sink);
      WriteBmp24(device_, out);
      out.Flush();
      return WithSize(Success(), device_.width(), device_.height());
    });
  }

  // The test card of width x height for slot `slotNumber` (1 to 8), as
  // `bootpane-cli testcard` draws it, written as a slot BMP to write(chunk).
  val TestCard(int width, int height, int slotNumber, val write) {
    Place place{slotNumber - 1, "slot"};
    return Guarded(place, [&] {
      CheckImageSize(width, height);
      ForgetMadePicture();
      // In the spare's memory where it fits: the picture shown stays.
      Picture card = image_.TakeSpare();
      if (card.width() != width || card.height() != height) {
        card = Picture();
        card = Picture(width, height, HeapPictureMemory());
      }
      DrawTestCard(card.view(), slotNumber);
      PageSink sink(std::move(write));
      BufferedWriter out(sink);
      WriteBmp24(card, out);
      out.Flush();
      return WithSize(Success(), width, height);
    });
  }

  // The sheet of a container, as `bootpane-cli sheet` draws it: result.rgba
  // (red, green, blue, alpha bytes), width and height.
  val Sheet(val container) {
    Place place;
    return Guarded(place, [&] {
      PageFile file(std::move(container));
      SequentialReader source(file);
      BufferedReader in(source);
      const SheetContents contents = ReadSheetContents(in, HeapPictureMemory());
      return WithRgba(Success(), DrawSheet(contents, HeapPictureMemory()));
    });
  }

  // The dither preview of the sized picture, as `bootpane-cli convert
  // --preview` draws it: its pixels (as Sheet gives them), the crop and the
  // blurred error of none, ordered and diffusion (null where there is none).
  val DitherPreview(int index) {
    Place place{index, "slot"};
    return Guarded(place, [&] {
      if (sized_.empty()) throw Error("no picture has been sized");
      const bootpane::DitherPreview preview = MakeDitherPreview(sized_.view(), HeapPictureMemory());
      val result = WithRgba(Success(), preview.picture);
      val errors = val::array();
      for (std::size_t i = 0; i < preview.errors.size(); ++i) {
        errors.set(i, preview.errors[i] ? val(ErrorText(preview.errors[i])) : val::null());
      }
      result.set("errors", errors);
      val crop = val::object();
      crop.set("x", preview.crop.x);
      crop.set("y", preview.crop.y);
      crop.set("width", preview.crop.width);
      crop.set("height", preview.crop.height);
      result.set("crop", crop);
      return result;
    });
  }

  // Lets go of the picture made from a decoded one.
  void ForgetMadePicture() {
    source_ = Picture();
    sized_ = Picture();
    device_ = Picture();
  }

  // Fills `dest` (a Uint8ClampedArray of width * height * 4) with picture
  // `which`, in its own colours or the device's.
  void CopyRgba(int which, bool device, val dest) {
    const Picture& picture = Of(which);
    constexpr std::size_t kChunkPixels = 16 * 1024;
    std::vector<std::uint8_t> chunk(kChunkPixels * 4);
    std::size_t offset = 0;
    for (int y = 0; y < picture.height(); ++y) {
      const std::uint32_t* row = picture.Row(y);
      for (int x = 0; x < picture.width();) {
        const std::size_t count = std::min<std::size_t>(kChunkPixels, std::size_t(picture.width() - x));
        RgbaFromPixels(row + x, count, device, chunk.data());
        dest.call<void>("set", val(typed_memory_view(count * 4, chunk.data())), double(offset));
        offset += count * 4;
        x += int(count);
      }
    }
  }

  // Picture `which` scaled to fit within maxWidth x maxHeight, as in
  // WithThumbnail.
  val Thumbnail(int which, int maxWidth, int maxHeight) {
    Place place;
    return Guarded(place, [&] { return WithThumbnail(Success(), Of(which), maxWidth, maxHeight); });
  }

 private:
  // The slot file `name` of `files` into the working image, as ShowSlot
  // loads it; the size refusal names the slot.
  void LoadSlotFile(const std::filesystem::path& name, int index, FileSystem& files) {
    try {
      image_.LoadFromFile(name, files);
    } catch (const ImageSizeError& e) {
      CheckImageSize(e.width(), e.height(), index);
    }
  }

  // Each slot of an unpack as the page shows it: the file written read back
  // for its size and thumbnail, as ShowSlot reads it back in the window.
  class PageUnpackProgress final : public UnpackProgress {
   public:
    PageUnpackProgress(Page& page, PageFiles& files, val& jsFiles, val& slots, int thumbWidth, int thumbHeight)
        : page_(page),
          files_(files),
          jsFiles_(jsFiles),
          slots_(slots),
          thumbWidth_(thumbWidth),
          thumbHeight_(thumbHeight) {}

    void Reached(int index, const SlotReport& slot) override {
      if (slot.result != SlotResult::kWritten) {
        slots_.set(index, State("removed"));
        return;
      }
      files_.Hold(slot.file, jsFiles_.call<val>("bytes", index));
      page_.LoadSlotFile(slot.file, index, files_);
      slots_.set(index, WithThumbnail(State("written"), page_.image_.picture(), thumbWidth_, thumbHeight_));
    }

   private:
    Page& page_;
    PageFiles& files_;
    val& jsFiles_;
    val& slots_;
    int thumbWidth_, thumbHeight_;
  };

  const Picture& Of(int which) const {
    switch (which) {
      case kSized: return sized_;
      case kDevice: return device_;
      default: return image_.picture();
    }
  }

  static val State(const char* state) {
    val slot = val::object();
    slot.set("state", std::string(state));
    return slot;
  }

  static val Entry(bool present, int width, int height) {
    val entry = val::object();
    entry.set("present", present);
    entry.set("width", present ? width : 0);
    entry.set("height", present ? height : 0);
    return entry;
  }

  // `result` with the picture's width and height and its thumbnail: the
  // picture scaled to fit within maxWidth x maxHeight, never enlarged, by
  // the same scaling (rgba: red, green, blue, alpha bytes; none when empty).
  static val WithThumbnail(val result, const Picture& picture, int maxWidth, int maxHeight) {
    WithSize(result, picture.width(), picture.height());
    if (picture.empty()) return result;
    const bool fits = picture.width() <= maxWidth && picture.height() <= maxHeight;
    const Size scaled =
        fits ? Size{picture.width(), picture.height()}
             : PlacePicture({picture.width(), picture.height()}, {maxWidth, maxHeight}, Fit::kContain).scaled;
    std::vector<std::uint32_t> small(std::size_t(scaled.width) * std::size_t(scaled.height));
    PlaceOnBackground(picture.view(), {scaled, {0, 0}}, 0, {small.data(), scaled.width, scaled.height, scaled.width});
    std::vector<std::uint8_t> rgba(small.size() * 4);
    RgbaFromPixels(small.data(), small.size(), false, rgba.data());
    val thumbnail = val::object();
    thumbnail.set("width", scaled.width);
    thumbnail.set("height", scaled.height);
    thumbnail.set("rgba", val(typed_memory_view(rgba.size(), rgba.data())).call<val>("slice"));
    result.set("thumbnail", thumbnail);
    return result;
  }

  // `result` with the picture's width and height and its pixels as red,
  // green, blue and alpha bytes (rgba, a Uint8Array of the page's).
  static val WithRgba(val result, const Picture& picture) {
    WithSize(result, picture.width(), picture.height());
    std::vector<std::uint8_t> row(std::size_t(picture.width()) * 4);
    val rgba = val::global("Uint8Array").new_(double(row.size()) * picture.height());
    for (int y = 0; y < picture.height(); ++y) {
      RgbaFromPixels(picture.Row(y), std::size_t(picture.width()), false, row.data());
      rgba.call<void>("set", val(typed_memory_view(row.size(), row.data())), double(row.size()) * y);
    }
    result.set("rgba", rgba);
    return result;
  }

  static val WithSize(val result, int width, int height) {
    result.set("width", width);
    result.set("height", height);
    return result;
  }

  WorkingImage image_;  // the picture shown, and the spare it was loaded into
  Picture source_, sized_, device_;
};

namespace {

// Why a picture of that size cannot be held (as a failure's size), or
// null when it may be.
val ImageSizeRefusalOf(double width, double height) {
  if (ImageSizeFits(std::int64_t(width), std::int64_t(height))) return val::null();
  return SizeRefusal(std::int64_t(width), std::int64_t(height));
}

// The core's numbers that the page's own checks and texts use.
val Limits() {
  val limits = val::object();
  limits.set("maxImagePixels", double(kMaxImagePixels));
  limits.set("maxImageWidth", double(kMaxImageWidth));
  limits.set("slotCount", kSlotCount);
  return limits;
}

}  // namespace

EMSCRIPTEN_BINDINGS(bootpane) {
  emscripten::class_<Page>("Page")
      .constructor<>()
      .function("pack", &Page::Pack)
      .function("unpack", &Page::Unpack)
      .function("show", &Page::Show)
      .function("beginPicture", &Page::BeginPicture)
      .function("sizePicture", &Page::SizePicture)
      .function("makeDeviceFile", &Page::MakeDeviceFile)
      .function("testCard", &Page::TestCard)
      .function("sheet", &Page::Sheet)
      .function("ditherPreview", &Page::DitherPreview)
      .function("forgetMadePicture", &Page::ForgetMadePicture)
      .function("copyRgba", &Page::CopyRgba)
      .function("thumbnail", &Page::Thumbnail);
  emscripten::function("imageSizeRefusal", &ImageSizeRefusalOf);
  emscripten::function("limits", &Limits);
}

}  // namespace bootpane::web
