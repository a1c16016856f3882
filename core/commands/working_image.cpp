#include "core/commands/working_image.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "core/bmp/bmp_reader.h"
#include "core/bmp/bmp_writer.h"
#include "core/error.h"
#include "core/files/byte_stream.h"
#include "core/files/file_names.h"
#include "core/image_limits.h"

namespace bootpane {

namespace {

// "Cannot open file "/home/li/1.bmp". Permission denied": the platform's
// wording, with the system's reason where there is one.
NamedFileError CannotError(FileFailure failure, const std::filesystem::path& path, const IoError& e,
                           const FileSystem& files) {
  return NamedFileError({failure, QuotedFullPath(path), e.systemError() ? files.Reason(e.systemError()) : e.what()},
                        e.code(), e.systemError());
}

}  // namespace

// A buffer for a width x height picture (both > 0): the spare when it fits,
// else a new one, taken only after a spare that does not fit is let go.
Picture WorkingImage::TakeBuffer(int width, int height) {
  Picture buffer = std::exchange(spare_, Picture());
  if (buffer.width() != width || buffer.height() != height) {
    buffer = Picture();
    buffer = Picture(width, height, memory_);
  }
  return buffer;
}

void WorkingImage::SetSize(int width, int height) {
  if (width == width_ && height == height_) return;
  CheckImageSize(width, height);
  Picture resized;
  if (width > 0 && height > 0) {
    resized = TakeBuffer(width, height);
    resized.Fill(kWhitePixel);
    const int keepWidth = std::min(width, width_), keepHeight = std::min(height, height_);
    for (int y = 0; y < keepHeight && !image_.empty(); ++y) {
      std::memcpy(resized.Row(y), image_.Row(y), std::size_t(keepWidth) * 4);
    }
  }
  spare_ = std::exchange(image_, std::move(resized));
  width_ = width;
  height_ = height;
}

void WorkingImage::ResetToWhite(int width, int height) {
  ResizeForOverwrite(width, height);
  image_.Fill(kWhitePixel);
}

void WorkingImage::ResizeForOverwrite(int width, int height) {
  if (width == width_ && height == height_) return;
  CheckImageSize(width, height);
  Picture old = std::exchange(image_, Picture());  // its pixels are not needed, its memory may be
  width_ = height_ = 0;
  if (width > 0 && height > 0) image_ = TakeBuffer(width, height);
  spare_ = std::move(old);
  width_ = width;
  height_ = height;
}

ColorValue WorkingImage::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || image_.empty()) return 0;
  return ColorFromRgb32(ScanLine(y)[x]);
}

void WorkingImage::SetPixel(int x, int y, ColorValue color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || image_.empty()) return;
  ScanLine(y)[x] = Rgb32FromColor(color);
}

std::unique_ptr<RandomAccessFile> OpenToLoad(const std::filesystem::path& path, FileSystem& files) {
  try {
    // Only a regular file is a picture, and a FIFO must not leave the
    // window waiting for a writer: the file layer refuses both.
    return files.OpenForRandomAccess(path);
  } catch (const IoError& e) {
    throw CannotError(FileFailure::kCannotOpen, path, e, files);
  }
}

void LoadInto(RandomAccessFile& file, Picture& target, PictureMemory& memory) {
  if (file.Size() == 0) {
    target = Picture();
    return;
  }
  try {
    ReadBmp(file, target, memory);
  } catch (const std::bad_alloc&) {
    target = Picture();
    throw Error(texts::kOutOfMemory);
  }
}

void WorkingImage::LoadFromFile(const std::filesystem::path& path, FileSystem& files) {
  const std::unique_ptr<RandomAccessFile> file = OpenToLoad(path, files);
  // The unpack shows every slot file right after saving it from this very
  // picture, and a click may show again the picture shown. Where reading
  // the file would give back the picture held, it is kept: comparing the
  // file with it costs a fraction of decoding, and takes no memory.
  if (file->Size() != 0 && !image_.empty() && ReadsBackAs(*file, image_)) return;
  LoadInto(*file, spare_, memory_);
  PutLoaded(std::exchange(spare_, Picture()));
}

void WorkingImage::PutLoaded(Picture&& loaded) {
  Picture held = std::exchange(image_, std::move(loaded));
  if (!held.empty()) spare_ = std::move(held);
  width_ = image_.width();
  height_ = image_.height();
}

void WorkingImage::PrepareSpare(int width, int height) {
  if (!image_.empty() || (spare_.width() == width && spare_.height() == height)) return;
  spare_ = Picture();
  try {
    spare_ = Picture(width, height, memory_);
  } catch (const Error&) {  // the read takes its memory itself, and says so if it cannot
  }
}

std::unique_ptr<ReplacementFile> CreateReplacementOf(const std::filesystem::path& path, FileSystem& files) {
  try {
    return files.CreateReplacement(path);
  } catch (const IoError& e) {
    // A refusal of our own (a name no bytes stand for) has no system reason.
    throw CannotError(FileFailure::kCannotCreate, path, e, files);
  }
}

void WorkingImage::Release() {
  image_ = Picture();
  spare_ = Picture();
  width_ = height_ = 0;
}

void WorkingImage::SetAside() {
  spare_ = std::exchange(image_, Picture());
  width_ = height_ = 0;
}

void WorkingImage::SaveToFile(const std::filesystem::path& path, FileSystem& files) const {
  const std::unique_ptr<ReplacementFile> file = CreateReplacementOf(path, files);
  if (!image_.empty()) {
    BufferedWriter out(*file);
    WriteBmp24(image_, out);
    out.Flush();
  }
  file->Commit();
}

}  // namespace bootpane
