// A present entry's pixel words into a picture, and a picture into words:
// the one statement of where word k of an entry lands, which the unpack of
// every front end, `bootpane-cli info` and the pack share.
//
// Word k is the pixel at column k mod width, row k div width. Words past the
// last row fall outside the picture and are read all the same (dataSize, not
// width * height, says how many there are); pixels no word reaches are
// white, as the working image's resize leaves them.
#pragma once

#include <optional>
#include <string>

#include "core/container/container_reader.h"
#include "core/container/container_writer.h"
#include "core/files/file_system.h"
#include "core/pixels/picture.h"

namespace bootpane {

// Why the unpack stops once an entry's words arrive, or nothing: with a
// width of 0 the division that places word k has no answer.
std::optional<std::string> WordPlacementRefusal(const EntryHeader& entry);

// Sets every pixel of `picture` (the entry's size) from the entry's words,
// white where they end first, also when reading fails part-way (the error
// goes on). Throws Error "Division by zero" once a word of a 0-wide entry
// was read, and the reader's IoError. Returns the words read: fewer than the
// entry's word count when the file ends first.
std::int64_t ReadEntryPixels(ContainerReader& reader, const EntryHeader& entry, PictureView picture);

// Where a present entry's words stand in its container, as a walk by the
// reading rules found them (CheckContainer).
struct EntryExtent {
  EntryHeader header;
  std::uint64_t wordsOffset = 0;  // of its first word
  std::int64_t words = 0;         // the words the file gives it: dataSize div 2, or fewer where the file ends
};

// The slot file the unpack writes for the entry, byte for byte what
// ReadEntryPixels into a picture and WriteBmp24 of it write, made straight
// from the container's words: they are read at their offsets a block at a
// time, bottom row first as the BMP holds them, and no picture is held.
// Nothing is written for an empty picture. Words the file no longer holds
// when it is read are white, as pixels past the last word are.
void WriteEntryBmp24(RandomAccessFile& container, const EntryExtent& entry, ByteSink& out);

// Every pixel of `picture`, row by row, as words straight into the
// container's buffer.
void WritePictureWords(ContainerWriter& writer, ConstPictureView picture);

}  // namespace bootpane
