/*
 * Walks a container once, going on past what the unpack would refuse, and records each entry,
 * every oddity and the first point where the unpack would stop. Surveyor wraps the file in a
 * BoundedSource, that in a BufferedReader and that in a ContainerReader. Run reads the file
 * header, then entries until ReadEntry returns false, then compares the picture sizes. consumed_
 * tracks the offset the walk has reached, which each Note records. Read-past-end IoErrors become
 * cut oddities and a stop, while other errors propagate.
 */
#include "core/container/container_survey.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <span>

#include "core/container/container_reader.h"
#include "core/container/entry_pixels.h"
#include "core/container/file_kind.h"
#include "core/container/slot_sizes.h"

namespace bootpane {

namespace {

bool IsCut(const IoError& e) { return e.code() == kIoReadBeyondEnd; }

class Surveyor {
 public:
  // Members are built in declaration order, so source_ must stay declared before in_, and in_
  // before reader_, because each wraps the one before it.
  explicit Surveyor(ByteSource& file) : source_(file), in_(source_), reader_(in_) {}
  ContainerSurvey Run();

 private:
  bool RefuseForeignFile();
  bool ReadFileHeader();
  bool ReadEntry();
  bool ReadPixels(SurveyedEntry& entry);
  void NoteHeader(const SurveyedEntry& entry);
  void NoteEnd();
  void NoteOddSizes();
  void ReadToEnd();
  Oddity& Note(OddityKind kind, std::int64_t offset, int slot = 0) {
    Oddity& odd = survey_.odd.emplace_back();
    odd.kind = kind;
    odd.offset = offset;
    odd.slot = slot;
    return odd;
  }
  void CutShort(int slot, const IoError& e);
  void UnpackStops(UnpackStopKind kind, int slot, std::string text);
  // The stop just made, or one made before, which the walk never reaches.
  UnpackStop* stopMade_ = nullptr;
  // Bytes the file holds beyond what was consumed; known once the reader met the end.
  std::int64_t Left() const { return source_.total() - consumed_; }

  BoundedSource source_;
  BufferedReader in_;
  ContainerReader reader_;
  ContainerSurvey survey_;
  std::int64_t consumed_ = 0;  // 4, then 20 per entry header and 2 per word
};

// Every path that returns here has read until the file ended or drained it, so source_.total() is
// the file's size. NoteOddSizes still runs after a cut, over the entries read so far.
ContainerSurvey Surveyor::Run() {
  if (!RefuseForeignFile() && ReadFileHeader()) {
    while (ReadEntry()) {
    }
    NoteOddSizes();
  }
  survey_.fileSize = source_.total();
  return std::move(survey_);
}

// A file that is plainly something else is told for what it is, and read
// no further, as the unpack refuses it.
bool Surveyor::RefuseForeignFile() {
  const std::span<const std::uint8_t> start = in_.Peek();
  const std::optional<std::string> kind = ForeignFileKind(start.first(std::min(start.size(), kFileKindBytes)));
  if (!kind) return false;
  Note(OddityKind::kForeignFile, 0).fileKind = *kind;
  UnpackStops(UnpackStopKind::kForeignFile, 0, ForeignFileRefusal(*kind));
  if (stopMade_) stopMade_->fileKind = *kind;
  ReadToEnd();
  return true;
}

void Surveyor::ReadToEnd() {
  for (std::span<const std::uint8_t> bytes = in_.Peek(); !bytes.empty(); bytes = in_.Peek()) in_.Consume(bytes.size());
}

bool Surveyor::ReadFileHeader() {
  std::int32_t entryCount = 0;
  try {
    entryCount = reader_.ReadFileHeader();
  } catch (const IoError& e) {
    if (!IsCut(e)) throw;
    Note(OddityKind::kCutInFileHeader, 0).count = Left();
    CutShort(0, e);
    return false;
  }
  consumed_ = kFileHeaderSize;
  survey_.entryCount = entryCount;
  if (entryCount != kWrittenEntryCount) Note(OddityKind::kEntryCount, 0).count = entryCount;
  return true;
}

// False when the walk is over: the file or the eight entries are done.
bool Surveyor::ReadEntry() {
  // Slots here count from 1, while entriesRead() and KindOfEntry count from 0, so before the first
  // header slot is 1.
  const int slot = reader_.entriesRead() + 1;
  const std::int64_t offset = consumed_;
  std::optional<EntryHeader> header;
  try {
    header = reader_.NextEntry();
  } catch (const IoError& e) {
    if (!IsCut(e)) throw;
    // NextEntry returns nothing when no bytes remain, so it throws only when part of a header is
    // left, and Left() gives that remainder.
    Note(OddityKind::kCutInEntryHeader, offset, slot).count = Left();
    CutShort(slot, e);
    return false;
  }
  if (!header) {
    NoteEnd();
    return false;
  }
  consumed_ += kEntryHeaderSize;
  SurveyedEntry& entry = survey_.entries.emplace_back(SurveyedEntry{slot, offset, *header, 0});
  NoteHeader(entry);
  return !header->HasImage() || ReadPixels(entry);
}

bool Surveyor::ReadPixels(SurveyedEntry& entry) {
  const EntryHeader& h = entry.header;
  // An unholdable size becomes the stop only if none came before. The words are still read so that
  // consumed_ and later oddities stay right.
  if (const std::optional<std::string> refusal = ImageSizeClause(h.width, h.height)) {
    UnpackStops(UnpackStopKind::kImageSize, entry.slot, *refusal);
    if (stopMade_) {
      stopMade_->width = h.width;
      stopMade_->height = h.height;
    }
  }
  std::uint16_t words[4096];
  try {
    while (const std::size_t count = reader_.ReadWords(words, std::size(words))) {
      // This is checked on every chunk, yet UnpackStops keeps only the first stop, so a single
      // refusal is recorded.
      if (const std::optional<std::string> refusal = WordPlacementRefusal(h)) {
        UnpackStops(UnpackStopKind::kWordPlacement, entry.slot, *refusal);
      }
      entry.wordsRead += std::int64_t(count);
      consumed_ += std::int64_t(count * kPixelWordSize);
    }
  } catch (const IoError& e) {
    if (!IsCut(e)) throw;
    // wordsRead whole words came before the lone byte, so it is word wordsRead + 1, counting from
    // 1: after 5 words, a single byte is word 6.
    Note(OddityKind::kCutInWord, consumed_, entry.slot).count = entry.wordsRead + 1;
    CutShort(entry.slot, e);
    return false;
  }
  // ReadWords stops quietly when the file ends inside the pixels, leaving fewer words than
  // dataSize promises.
  if (entry.wordsRead < h.WordCount()) {
    Oddity& note = Note(OddityKind::kEndsInPixels, consumed_, entry.slot);
    note.count = entry.wordsRead;
    note.total = h.WordCount();
  }
  return true;
}

void Surveyor::NoteHeader(const SurveyedEntry& entry) {
  const EntryHeader& h = entry.header;
  const std::int32_t kind = KindOfEntry(entry.slot - 1);
  if (h.kind != kind) {
    Oddity& note = Note(OddityKind::kKind, entry.offset, entry.slot);
    note.count = h.kind;
    note.total = kind;
  }
  if (!h.HasImage()) {
    // The reader takes no words for an entry without an image, so a nonzero dataSize is only noted
    // and those bytes are read as the next header.
    if (h.dataSize != 0) Note(OddityKind::kDataSizeNoImage, entry.offset, entry.slot).count = h.dataSize;
    return;
  }
  if (!DataSizeMatches(h)) {
    Oddity& note = Note(OddityKind::kDataSizeMismatch, entry.offset, entry.slot);
    note.count = h.dataSize;
    note.size = Size{h.width, h.height};
  }
}

void Surveyor::NoteEnd() {
  const int entries = int(survey_.entries.size());
  if (entries < kSlotCount) {
    Note(OddityKind::kFewerEntries, consumed_).count = entries;
    return;
  }
  // The reader never reads past the eighth entry, so the rest is drained here to learn the file's
  // size and how much lies beyond.
  ReadToEnd();
  if (Left() > 0) Note(OddityKind::kBytesAfterEighth, consumed_).count = Left();
}

// Among the entries with a picture the unpack can hold; told at the odd
// entry's header, once every header is known.
void Surveyor::NoteOddSizes() {
  std::array<std::optional<Size>, kSlotCount> sizes;
  for (const SurveyedEntry& entry : survey_.entries) {
    const EntryHeader& h = entry.header;
    // Only sizes the unpack can hold take part, and a slot without one stays empty in the array.
    if (h.HasImage() && h.width > 0 && h.height > 0 && !ImageSizeClause(h.width, h.height)) {
      sizes[std::size_t(entry.slot - 1)] = Size{h.width, h.height};
    }
  }
  const SlotSizes sizeSurvey = SurveySlotSizes(sizes);
  for (const OddSizedSlot& odd : sizeSurvey.odd) {
    // Entries are appended in slot order from slot 1, so entries[index] is the one for slot index
    // + 1.
    Oddity& note = Note(OddityKind::kOddSize, survey_.entries[std::size_t(odd.index)].offset, odd.index + 1);
    note.size = odd.size;
    note.common = sizeSurvey.common.value_or(Size{});
    note.oneOtherSize = sizeSurvey.oneOtherSize;
  }
}

void Surveyor::CutShort(int slot, const IoError& e) {
  UnpackStops(UnpackStopKind::kCut, slot, e.what());
  if (stopMade_) stopMade_->ioCode = e.code();
}

// The first failure is where the unpack stops; later ones it never meets.
void Surveyor::UnpackStops(UnpackStopKind kind, int slot, std::string text) {
  // This is cleared first so that, once a stop exists, callers see null and their extra details go
  // nowhere.
  stopMade_ = nullptr;
  if (survey_.stop) return;
  survey_.stop = UnpackStop{kind, slot, {}, 0, 0, 0, std::move(text)};
  stopMade_ = &*survey_.stop;
}

}  // namespace

std::size_t BoundedSource::ReadSome(std::uint8_t* dst, std::size_t size) {
  // Example: with total_ at kMostContainerBytes and 4096 bytes asked for, one byte is allowed,
  // total_ passes the limit and ContainerTooLong is thrown. So at most one byte beyond the limit
  // is ever read.
  const std::size_t allowed = std::size_t(std::min<std::int64_t>(std::int64_t(size), kMostContainerBytes + 1 - total_));
  const std::size_t count = inner_.ReadSome(dst, allowed);
  total_ += std::int64_t(count);
  if (total_ > kMostContainerBytes) throw ContainerTooLong();
  return count;
}

// width x height x 2 needs 64 bits, and one bit more for INT_MIN x INT_MIN
// (2^62 pixels): the byte count is compared as pixels.
bool DataSizeMatches(const EntryHeader& header) {
  const std::int64_t pixels = std::int64_t{header.width} * header.height;
  // Example: 640 x 480 is 307200 pixels, matched by a dataSize of 614400, and an odd dataSize
  // never matches.
  return header.dataSize % 2 == 0 && header.dataSize / 2 == pixels;
}

ContainerSurvey SurveyContainer(ByteSource& file) { return Surveyor(file).Run(); }

}  // namespace bootpane
