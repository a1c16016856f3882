// The one picture the window shows and every command works on.
//
// Pixels are held as 32-bit colours (core/pixels/picture.h) whatever file
// they came from, so a palette BMP is read as colours, never as palette
// indices, and every colour survives a save: slot files are always written
// at 24 bits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <utility>

#include "core/container/startupres.h"
#include "core/files/file_system.h"
#include "core/pixels/picture.h"
#include "core/pixels/pixel_rows.h"

namespace bootpane {

class WorkingImage {
 public:
  // Pictures take their memory from `memory`: the desktop's own pages
  // (the OS layer's picture memory), or the heap.
  explicit WorkingImage(PictureMemory& memory = HeapPictureMemory()) : memory_(memory) {}

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Resizing keeps the old pixels at the top-left and fills new area white.
  void SetWidth(int width) { SetSize(width, height_); }
  void SetHeight(int height) { SetSize(width_, height); }
  void SetSize(int width, int height);
  // A white picture of that size, whatever was there before.
  void ResetToWhite(int width, int height);
  // A picture of that size whose every pixel the caller is about to set:
  // the pixels keep what they held when the size stays, and are unspecified
  // otherwise.
  void ResizeForOverwrite(int width, int height);

  // Outside the picture Pixel gives 0 and SetPixel does nothing.
  ColorValue Pixel(int x, int y) const;
  void SetPixel(int x, int y, ColorValue color);

  // Direct rows for whole-picture work; each pixel is 0xffRRGGBB.
  std::uint32_t* ScanLine(int y) { return image_.Row(y); }
  const std::uint32_t* ScanLine(int y) const { return image_.Row(y); }

  // Loads any BMP the reader understands (core/bmp/bmp_reader.h), whatever
  // the file's extension, read through `files`. A 0-byte file gives an empty
  // picture.
  void LoadFromFile(const std::filesystem::path& path, FileSystem& files);
  // Writes a 24-bit BMP as a replacement of the file in `files`; an empty
  // picture writes an empty file.
  void SaveToFile(const std::filesystem::path& path, FileSystem& files) const;
  // The picture becomes the spare, and the working image empty: for a
  // command about to load a file it knows to be another picture, which is
  // then decoded into the old picture's memory, not compared with it first
  // nor given memory of its own. The view shows nothing until it is loaded.
  void SetAside();
  // Both pictures let go of, for a command about to need their memory for
  // something else: the view shows nothing until a picture is loaded.
  void Release();

  // A load in two halves, for a command that reads the next slot file on
  // another thread while it works on the picture held: the spare's memory,
  // taken to read into (LoadInto), and the picture read, put in place as
  // LoadFromFile puts it (the one held becomes the spare; with none held,
  // the spare stays).
  Picture TakeSpare() { return std::exchange(spare_, Picture()); }
  void PutLoaded(Picture&& loaded);
  // While no picture is held, makes the spare a picture of that size, for a
  // command that will read a file of that size into it once the picture
  // being read on another thread is held: the memory is made ready while
  // that read runs, not after it. With a picture held, that picture becomes
  // the spare and nothing is made, so the two pictures of such a command
  // stay two. A shortage of memory leaves the spare empty.
  void PrepareSpare(int width, int height);
  PictureMemory& memory() { return memory_; }

  const Picture& picture() const { return image_; }
  PictureView view() { return image_.view(); }

 private:
  Picture TakeBuffer(int width, int height);

  PictureMemory& memory_;
  Picture image_;
  // The picture this one replaced, kept for its memory: the next picture of
  // the same size is loaded or built in it instead of in fresh pages, which
  // cost far more to touch the first time than to fill. A load goes into the
  // spare and is swapped in only once it succeeded, so a failed load leaves
  // the picture as it was. At most two pictures' worth is ever held.
  Picture spare_;
  // The picture's sides, which an empty picture (a side of 0) keeps too.
  int width_ = 0;
  int height_ = 0;
};

// The file at `path` opened for LoadInto, or NamedFileError in the
// platform's wording: "Cannot open file "…". Permission denied".
std::unique_ptr<RandomAccessFile> OpenToLoad(const std::filesystem::path& path, FileSystem& files);
// A BMP file read into `target` (core/bmp/bmp_reader.h), its memory reused
// where it fits; a 0-byte file gives an empty picture; "Out of memory" where
// there is not enough.
void LoadInto(RandomAccessFile& file, Picture& target, PictureMemory& memory);

// A replacement of the file at `path` (FileSystem::CreateReplacement), or
// NamedFileError in the platform's wording: "Cannot create file "…". Disk full".
std::unique_ptr<ReplacementFile> CreateReplacementOf(const std::filesystem::path& path, FileSystem& files);

}  // namespace bootpane
