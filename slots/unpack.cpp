#include <algorithm>
#include <array>
#include <exception>
#include <vector>

#include "core/container/container_check.h"
#include "core/container/entry_pixels.h"
#include "core/container/file_kind.h"
#include "core/error.h"
#include "qt/paths.h"
#include "slots/commands.h"
#include "slots/slot_file_writers.h"

namespace bootpane {

namespace {

// A file that is plainly something else (a real Windows library, a picture,
// an archive) is told for what it is before anything is read from it:
// "StartUpRes.dll: not a picture container: it is a Windows program file".
void RefuseForeignFile(BufferedReader& in, const QString& path) {
  const std::span<const std::uint8_t> start = in.Peek();
  const std::optional<std::string> kind = ForeignFileKind(start.first(std::min(start.size(), kFileKindBytes)));
  if (!kind) return;
  throw NamedFileError({FileFailure::kNotAContainer, FileNamePart(path).toStdString(), *kind}, 0, 0);
}

}  // namespace

FileDialogRequest UnpackDialogRequest() {
  return {ContainerFilterName(), ContainerFileName(), ContainerFileName(),
          DialogOption::PathMustExist | DialogOption::FileMustExist};
}

void ReadEntryImage(ContainerReader& reader, const EntryHeader& entry, int index, WorkingImage& image) {
  CheckImageSize(entry.width, entry.height, index);
  image.ResizeForOverwrite(entry.width, entry.height);
  ReadEntryPixels(reader, entry, image.view());
}

namespace {

void RefuseForeignFile(RandomAccessFile& file, const QString& path) {
  SequentialReader from(file);
  BufferedReader in(from);
  RefuseForeignFile(in, path);
}

// The whole file walked by the reading rules; an error names the slot it met
// it at. `checked` hears of each entry as the walk passes it.
void CheckWholeFile(RandomAccessFile& file, const QString& path, CommandReport& report, const EntryChecked& checked) {
  SequentialReader from(file);
  BufferedReader in(from);
  int slot = -1;
  try {
    CheckContainer(in, slot, checked);
  } catch (...) {
    report.MoveTo(slot, path);
    throw;
  }
}

// What is left of a slot once its file is written or removed: its path, its
// label and the view, as the user sees them.
void ShowWrittenSlot(SlotSet& slotSet, int i, const QString& written, bool hasImage, CommandReport& report) {
  report.MoveTo(i, written);
  const bool shown = slotSet.ShowSlot(i);
  const WorkingImage& image = slotSet.image();
  report.perSlot[i] = {hasImage ? SlotResult::kWritten : SlotResult::kRemoved, written,
                       shown ? std::optional(QSize(image.Width(), image.Height())) : std::nullopt};
}

void RemoveSlotFile(SlotSet& slotSet, int i) {
  QString& slotFile = slotSet.SlotFiles[i];
  if (slotSet.files().Exists(ToPath(slotFile))) (void)slotSet.files().Delete(ToPath(slotFile));
  slotFile.clear();
}

// The unpack of a container read through by the reading rules before any
// slot file is touched. Its slot files are written straight from it and
// committed in slot order, each once the whole file was read through and it
// and every file before it is whole. They are written on threads of their
// own where the file system allows, a few slots ahead of the one being
// committed, the first of them while the rest of the file is still being
// read through. A failure of the read-through changes nothing; one of a
// slot is told at its slot, after the slots before it are committed and
// shown, as when the files are written one after the other.
class CheckedUnpack {
 public:
  CheckedUnpack(SlotSet& slotSet, RandomAccessFile& container, const QString& path, CommandReport& report)
      : slotSet_(slotSet),
        container_(container),
        path_(path),
        report_(report),
        directory_(slotSet.window().MakeSlotFolder()),
        writers_(container, slotSet.files().AllowsConcurrentFiles() ? SlotFileWriters::kMostThreads : 0) {}

  void Run() {
    DeferredFolderFlushes flushes(slotSet_.files());
    CheckWholeFile(container_, path_, report_, [this](const EntryExtent& entry) {
      entries_.push_back(entry);
      HandOverUpTo(writers_.Ahead());
    });
    report_.output = directory_;
    for (int i = 0; i < kSlotCount; ++i) {
      const QString written = directory_ + SlotFileName(i);
      slotSet_.SlotFiles[i] = written;
      slotSet_.window().ProcessPendingEvents();
      report_.MoveTo(i, path_);
      if (i == int(entries_.size())) break;  // the file ended before this entry
      const bool hasImage = entries_[std::size_t(i)].header.HasImage();
      if (hasImage) {
        Commit(i, written);
      } else {
        RemoveSlotFile(slotSet_, i);
      }
      ShowWrittenSlot(slotSet_, i, written, hasImage, report_);
    }
    flushes.Finish();
  }

 private:
  // Slots before `end` that the read-through has passed, created and handed
  // to the writers; nothing after a slot whose file cannot be created.
  void HandOverUpTo(int end) {
    for (; handedOver_ < std::min<int>(end, int(entries_.size())); ++handedOver_) {
      const EntryExtent& entry = entries_[std::size_t(handedOver_)];
      if (!entry.header.HasImage()) continue;
      SlotFileJob& job = jobs_[std::size_t(handedOver_)];
      job.entry = entry;
      try {
        job.file = CreateReplacementOf(directory_ + SlotFileName(handedOver_), slotSet_.files());
      } catch (...) {
        job.failure = std::current_exception();
        job.done = true;
        handedOver_ = kSlotCount;
        return;
      }
      writers_.Start(job);
    }
  }

  void Commit(int i, const QString& written) {
    HandOverUpTo(i + writers_.Ahead());
    SlotFileJob& job = jobs_[std::size_t(i)];
    writers_.Wait(job);
    report_.MoveTo(i, job.failedReading ? path_ : written);
    if (job.failure) std::rethrow_exception(job.failure);
    job.file->Commit();
    job.file.reset();
    slotSet_.image().SetAside();  // the file is another picture: decoded, not compared
  }

  SlotSet& slotSet_;
  RandomAccessFile& container_;
  const QString path_;
  CommandReport& report_;
  const QString directory_;
  std::array<SlotFileJob, kSlotCount> jobs_;  // before the writers, which end before the jobs they write go
  SlotFileWriters writers_;
  std::vector<EntryExtent> entries_;  // as far as the read-through has come
  int handedOver_ = 0;                // slots before this one are handed over, or hold no image
};

// The salvage: entry after entry, each read into the working image and saved
// from it, until the file ends or an error stops it; what was written before
// stays.
void WriteSlotsAsRead(SlotSet& slotSet, RandomAccessFile& container, const QString& path, CommandReport& report) {
  WindowServices& window = slotSet.window();
  FileSystem& files = slotSet.files();
  SequentialReader from(container);
  BufferedReader in(from);
  RefuseForeignFile(in, path);
  ContainerReader reader(in);
  const QString directory = window.MakeSlotFolder();
  report.output = directory;
  DeferredFolderFlushes flushes(files);
  reader.ReadFileHeader();
  for (int i = 0; i < kSlotCount; ++i) {
    const QString written = directory + SlotFileName(i);
    slotSet.SlotFiles[i] = written;
    window.ProcessPendingEvents();
    report.MoveTo(i, path);
    const std::optional<EntryHeader> entry = reader.NextEntry();
    if (!entry) break;
    if (entry->HasImage()) {
      ReadEntryImage(reader, *entry, i, slotSet.image());
      report.MoveTo(i, written);
      slotSet.image().SaveToFile(written, files);
    } else {
      RemoveSlotFile(slotSet, i);
    }
    ShowWrittenSlot(slotSet, i, written, entry->HasImage(), report);
  }
  flushes.Finish();
}

enum class Failing {
  kChangesNothing,    // the file is checked whole first
  kKeepsWhatItWrote,  // salvage: the slots before the error are written
};

CommandReport Unpack(SlotSet& slotSet, Failing failing) {
  return RunCommand(slotSet, [&slotSet, failing](CommandReport& report) {
    WindowServices& window = slotSet.window();
    FileSystem& files = slotSet.files();
    const QString path = window.AskOpenFileName(UnpackDialogRequest());
    if (path.isEmpty() || !files.Exists(ToPath(path))) return;

    report.MoveTo(-1, path);
    const std::unique_ptr<RandomAccessFile> file = files.OpenForRandomAccess(ToPath(path));
    CommandScope running(slotSet);
    BusyCursor cursor(window);
    if (failing == Failing::kChangesNothing) {
      RefuseForeignFile(*file, path);
      CheckedUnpack(slotSet, *file, path, report).Run();
    } else {
      WriteSlotsAsRead(slotSet, *file, path, report);
    }
    report.completion = QString::fromUtf16(kUnpackDoneText);
    window.ShowMessage(report.completion);
  });
}

}  // namespace

CommandReport UnpackCommand(SlotSet& slotSet) { return Unpack(slotSet, Failing::kChangesNothing); }

CommandReport SalvageCommand(SlotSet& slotSet) { return Unpack(slotSet, Failing::kKeepsWhatItWrote); }

}  // namespace bootpane
