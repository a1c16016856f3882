#include "cli/info.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

#include "cli/language.h"
#include "cli/terminal.h"
#include "core/container/container_reader.h"
#include "core/container/file_kind.h"
#include "core/container/slot_sizes.h"
#include "core/error.h"
#include "core/image_limits.h"
#include "core/container/entry_pixels.h"

namespace bootpane::cli {

namespace {

bool IsCut(const IoError& e) { return e.code() == kIoReadBeyondEnd; }

// "1 word", "3 words".
QString Bytes(std::int64_t n) { return n == 1 ? Cli::tr("1 byte") : Cli::tr("%1 bytes").arg(n); }
QString Words(std::int64_t n) { return n == 1 ? Cli::tr("1 word") : Cli::tr("%1 words").arg(n); }
QString Pixels(std::int64_t n) { return n == 1 ? Cli::tr("1 pixel") : Cli::tr("%1 pixels").arg(n); }

QString SlotsLeft(int first) {
  if (first == kSlotCount) return Cli::tr("slot 8 as it was");
  return Cli::tr("slots %1 to 8 as they were").arg(first);
}

// width x height x 2 needs 64 bits, and one bit more for INT_MIN x INT_MIN
// (2^62 pixels): the byte count is compared as pixels and written unsigned.
bool DataSizeMatches(const EntryHeader& h) {
  const std::int64_t pixels = std::int64_t{h.width} * h.height;
  return h.dataSize % 2 == 0 && h.dataSize / 2 == pixels;
}

QString BytesOfPixels(std::int64_t pixels) {
  return pixels > 0 ? QString::number(std::uint64_t(pixels) * 2) : QString::number(pixels * 2);
}

QString DataSizeNote(const EntryHeader& h) {
  const std::int64_t pixels = std::int64_t{h.width} * h.height;
  const std::int64_t words = h.WordCount();
  QString note = Cli::tr("dataSize %1 is not width x height x 2 = %2").arg(h.dataSize).arg(BytesOfPixels(pixels));
  if (h.dataSize > 0 && h.dataSize % 2 != 0) note += Cli::tr("; its odd last byte is left to the next entry header");
  if (pixels >= 0 && words > pixels) note += Cli::tr("; %1 outside the picture").arg(Words(words - pixels));
  if (pixels > 0 && words < pixels) note += Cli::tr("; %1 left white").arg(Pixels(pixels - words));
  return note;
}

// Walks the file as the unpack does, but on past the first thing the unpack
// would stop at, so that one run shows everything odd about the file.
class Inspector {
 public:
  explicit Inspector(ByteSource& file) : source_(file, StoppedAfterText), in_(source_), reader_(in_) {}
  ContainerInfo Run();

 private:
  bool ReadFileHeader();
  bool ReadEntry();
  bool ReadPixels(EntryInfo& entry);
  void NoteHeader(const EntryInfo& entry);
  void NoteEnd();
  void NoteOddSizes();
  void Note(std::int64_t offset, const QString& text) { info_.odd.push_back({offset, text}); }
  void CutShort(int slot, std::int64_t offset, const IoError& e, const QString& where);
  void UnpackStops(int slot, const QString& text, const QString& line);
  // Bytes the file holds beyond what was consumed; known once the reader met the end.
  std::int64_t Left() const { return source_.total() - consumed_; }

  BoundedSource source_;
  BufferedReader in_;
  ContainerReader reader_;
  ContainerInfo info_;
  std::int64_t consumed_ = 0;  // 4, then 20 per entry header and 2 per word
};

ContainerInfo Inspector::Run() {
  // A file that is plainly something else is told for what it is, and read
  // no further, as the unpack refuses it.
  const std::span<const std::uint8_t> start = in_.Peek();
  if (const std::optional<std::string> kind = ForeignFileKind(start.first(std::min(start.size(), kFileKindBytes)))) {
    const QString refusal = ForeignFileText(*kind);
    Note(0, Cli::tr("the file is %1").arg(refusal));
    UnpackStops(0, QString::fromStdString(ForeignFileRefusal(*kind)), refusal);
    for (std::span<const std::uint8_t> bytes = in_.Peek(); !bytes.empty(); bytes = in_.Peek())
      in_.Consume(bytes.size());
    info_.fileSize = source_.total();
    return info_;
  }
  if (ReadFileHeader()) {
    while (ReadEntry()) {
    }
  }
  NoteOddSizes();
  info_.fileSize = source_.total();
  return info_;
}

bool Inspector::ReadFileHeader() {
  try {
    info_.entryCount = reader_.ReadFileHeader();
  } catch (const IoError& e) {
    if (!IsCut(e)) throw;
    CutShort(0, 0, e, Cli::tr("the file is cut short: %1, less than the 4-byte file header").arg(Bytes(Left())));
    return false;
  }
  consumed_ = kFileHeaderSize;
  info_.fileHeaderRead = true;
  if (info_.entryCount != kWrittenEntryCount) {
    Note(0, Cli::tr("entryCount is %1, not 8 (the reader ignores it)").arg(info_.entryCount));
  }
  return true;
}

// False when the walk is over: the file or the eight entries are done.
bool Inspector::ReadEntry() {
  const int slot = reader_.entriesRead() + 1;
  const std::int64_t offset = consumed_;
  std::optional<EntryHeader> header;
  try {
    header = reader_.NextEntry();
  } catch (const IoError& e) {
    if (!IsCut(e)) throw;
    CutShort(slot, offset, e,
             Cli::tr("the file is cut short at offset %1: the header of slot %2 needs 20 bytes, only %3 left")
                 .arg(offset)
                 .arg(slot)
                 .arg(Bytes(Left())));
    return false;
  }
  if (!header) {
    NoteEnd();
    return false;
  }
  consumed_ += kEntryHeaderSize;
  EntryInfo& entry = info_.entries.emplace_back(EntryInfo{slot, offset, *header, 0});
  NoteHeader(entry);
  return !header->HasImage() || ReadPixels(entry);
}

bool Inspector::ReadPixels(EntryInfo& entry) {
  const EntryHeader& h = entry.header;
  if (const std::optional<std::string> refusal = ImageSizeClause(h.width, h.height)) {
    UnpackStops(entry.slot, QString::fromStdString(*refusal), QString::fromStdString(*refusal));
  }
  std::uint16_t words[4096];
  try {
    while (const std::size_t count = reader_.ReadWords(words, std::size(words))) {
      if (const std::optional<std::string> refusal = WordPlacementRefusal(h)) {
        UnpackStops(entry.slot, QString::fromStdString(*refusal), QString::fromStdString(*refusal));
      }
      entry.wordsRead += std::int64_t(count);
      consumed_ += std::int64_t(count * kPixelWordSize);
    }
  } catch (const IoError& e) {
    if (!IsCut(e)) throw;
    CutShort(entry.slot, consumed_, e,
             Cli::tr("the file is cut short at offset %1: a single byte where word %2 of slot %3 should be")
                 .arg(consumed_)
                 .arg(entry.wordsRead + 1)
                 .arg(entry.slot));
    return false;
  }
  if (entry.wordsRead < h.WordCount()) {
    Note(consumed_, Cli::tr("slot %1: the file ends at offset %2, after %3 of its %4")
                        .arg(entry.slot)
                        .arg(consumed_)
                        .arg(entry.wordsRead)
                        .arg(Words(h.WordCount())));
  }
  return true;
}

void Inspector::NoteHeader(const EntryInfo& entry) {
  const EntryHeader& h = entry.header;
  const int slot = entry.slot;
  const std::int32_t kind = KindOfEntry(entry.slot - 1);
  if (h.kind != kind) {
    Note(entry.offset, Cli::tr("slot %1: kind is %2, the writer puts %3 here (the reader ignores it)")
                           .arg(slot)
                           .arg(h.kind)
                           .arg(kind));
  }
  if (!h.HasImage()) {
    if (h.dataSize != 0)
      Note(entry.offset,
           Cli::tr("slot %1: no image, yet dataSize is %2 (no pixel data is read)").arg(slot).arg(h.dataSize));
    return;
  }
  if (!DataSizeMatches(h)) Note(entry.offset, Cli::tr("slot %1: %2").arg(slot).arg(DataSizeNote(h)));
}

void Inspector::NoteEnd() {
  const int entries = int(info_.entries.size());
  if (entries < kSlotCount) {
    const QString held =
        entries == 0 ? Cli::tr("the file holds no entries") : Cli::tr("the file holds %1 of 8 entries").arg(entries);
    Note(consumed_, Cli::tr("%1; the unpack leaves %2").arg(held, SlotsLeft(entries + 1)));
    return;
  }
  for (std::span<const std::uint8_t> bytes = in_.Peek(); !bytes.empty(); bytes = in_.Peek()) in_.Consume(bytes.size());
  if (Left() > 0) {
    Note(consumed_, Cli::tr("%1 after the eighth entry, from offset %2, never read").arg(Bytes(Left())).arg(consumed_));
  }
}

// Among the entries with a picture the unpack can hold; told at the odd
// entry's header, once every header is known.
void Inspector::NoteOddSizes() {
  std::array<std::optional<Size>, kSlotCount> sizes;
  for (const EntryInfo& entry : info_.entries) {
    const EntryHeader& h = entry.header;
    if (h.HasImage() && h.width > 0 && h.height > 0 && !ImageSizeClause(h.width, h.height)) {
      sizes[std::size_t(entry.slot - 1)] = Size{h.width, h.height};
    }
  }
  const SlotSizes survey = SurveySlotSizes(sizes);
  for (const OddSizedSlot& odd : survey.odd) {
    Note(info_.entries[std::size_t(odd.index)].offset, QString::fromStdString(OddSizeText(survey, odd)));
  }
}

void Inspector::CutShort(int slot, std::int64_t offset, const IoError& e, const QString& where) {
  Note(offset, where);
  UnpackStops(slot, QString::fromStdString(e.what()), IoText(e.code()));
}

// The first failure is where the unpack stops; later ones it never meets.
void Inspector::UnpackStops(int slot, const QString& text, const QString& line) {
  if (!info_.unpackError.isEmpty()) return;
  info_.unpackError = text;
  info_.unpackErrorLine = line;
  info_.unpackErrorSlot = slot;
}

// Columns right-aligned to their widest cell.
void PrintTable(const std::vector<QStringList>& rows, std::ostream& out) {
  std::vector<qsizetype> widths(rows.front().size(), 0);
  for (const QStringList& row : rows) {
    for (qsizetype c = 0; c < row.size(); ++c) widths[std::size_t(c)] = std::max(widths[std::size_t(c)], row[c].size());
  }
  for (const QStringList& row : rows) {
    QStringList cells;
    for (qsizetype c = 0; c < row.size(); ++c) cells << row[c].rightJustified(widths[std::size_t(c)]);
    PrintLine(out, cells.join(QStringLiteral("  ")));
  }
}

QStringList EntryRow(const EntryInfo& e) {
  const EntryHeader& h = e.header;
  return {QString::number(e.slot),    QString::number(e.offset),   QString::number(h.kind),
          QString::number(h.width),   QString::number(h.height),   QString::number(h.dataSize),
          QString::number(h.present), QString::number(e.wordsRead)};
}

}  // namespace

std::size_t BoundedSource::ReadSome(std::uint8_t* dst, std::size_t size) {
  const std::size_t allowed = std::size_t(std::min<std::int64_t>(std::int64_t(size), kMostContainerBytes + 1 - total_));
  const std::size_t count = inner_.ReadSome(dst, allowed);
  total_ += std::int64_t(count);
  if (total_ > kMostContainerBytes) throw StreamTooLong(refusal_());
  return count;
}

QString StoppedAfterText() {
  return Cli::tr("stopped after %1 bytes: no container holds more than %2 (eight pictures at the size limit)")
      .arg(kMostContainerBytes + 1)
      .arg(kMostContainerBytes);
}

QString KeptNoFurtherText() {
  return Cli::tr(
             "stopped after %1 bytes: standard input is kept no further than %2 bytes, the most a container "
             "holds (eight pictures at the size limit)")
      .arg(kMostContainerBytes + 1)
      .arg(kMostContainerBytes);
}

ContainerInfo InspectContainer(ByteSource& file) { return Inspector(file).Run(); }

void PrintContainerInfo(const QString& path, const ContainerInfo& info, std::ostream& out) {
  QString head = info.fileHeaderRead
                     ? Cli::tr("%1: %2 bytes, entryCount %3").arg(Name(path)).arg(info.fileSize).arg(info.entryCount)
                     : Cli::tr("%1: %2 bytes").arg(Name(path)).arg(info.fileSize);
  PrintLine(out, head);
  // The columns are the fields' own names, as --json names them, in either language.
  std::vector<QStringList> rows{{"slot", "offset", "kind", "width", "height", "dataSize", "present", "words"}};
  for (const EntryInfo& entry : info.entries) rows.push_back(EntryRow(entry));
  if (rows.size() > 1) PrintTable(rows, out);
  if (info.odd.empty()) PrintLine(out, Cli::tr("nothing odd"));
  for (const Oddity& note : info.odd) PrintLine(out, Cli::tr("odd: %1").arg(note.text));
  if (info.unpackError.isEmpty()) {
    PrintLine(out, Cli::tr("unpack: reads the file without error"));
  } else if (info.unpackErrorSlot > 0) {
    PrintLine(out, Cli::tr("unpack: fails at slot %1: %2").arg(info.unpackErrorSlot).arg(info.unpackErrorLine));
  } else {
    PrintLine(out, Cli::tr("unpack: fails: %1").arg(info.unpackErrorLine));
  }
}

// JSON numbers are doubles: every value here is a 32-bit field or a file
// offset, all well within the 2^53 a double holds exactly.
QByteArray ContainerInfoJson(const QString& path, const ContainerInfo& info) {
  QJsonArray entries;
  for (const EntryInfo& e : info.entries) {
    const EntryHeader& h = e.header;
    entries.append(QJsonObject{{"slot", e.slot},
                               {"offset", qint64(e.offset)},
                               {"kind", h.kind},
                               {"width", h.width},
                               {"height", h.height},
                               {"dataSize", h.dataSize},
                               {"present", h.present},
                               {"words", qint64(e.wordsRead)}});
  }
  QJsonArray odd;
  for (const Oddity& note : info.odd) odd.append(QJsonObject{{"offset", qint64(note.offset)}, {"text", note.text}});
  const bool succeeds = info.unpackError.isEmpty();
  const QJsonObject unpack{{"succeeds", succeeds},
                           {"error", succeeds ? QJsonValue() : QJsonValue(info.unpackError)},
                           {"slot", succeeds || info.unpackErrorSlot == 0 ? QJsonValue() : info.unpackErrorSlot}};
  const QJsonObject document{{"file", path},
                             {"size", qint64(info.fileSize)},
                             {"entryCount", info.fileHeaderRead ? QJsonValue(info.entryCount) : QJsonValue()},
                             {"entries", entries},
                             {"odd", odd},
                             {"unpack", unpack}};
  return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

}  // namespace bootpane::cli
