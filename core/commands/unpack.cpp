#include "core/commands/unpack.h"

#include <algorithm>
#include <cerrno>
#include <array>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/bmp/bmp_writer.h"
#include "core/commands/slot_file_writers.h"
#include "core/container/container_check.h"
#include "core/container/container_reader.h"
#include "core/container/entry_pixels.h"
#include "core/container/file_kind.h"
#include "core/error.h"
#include "core/files/file_names.h"
#include "core/image_limits.h"

namespace bootpane {

std::filesystem::path SlotFileName(int index) { return std::to_string(index + 1) + ".bmp"; }

namespace {

// A file that is plainly something else (a real Windows library, a picture,
// an archive) is told for what it is before anything is read from it:
// "StartUpRes.dll: not a picture container: it is a Windows program file".
void RefuseForeignFile(RandomAccessFile& file, const std::filesystem::path& path) {
  SequentialReader from(file);
  BufferedReader in(from);
  const std::span<const std::uint8_t> start = in.Peek();
  const std::optional<std::string> kind = ForeignFileKind(start.first(std::min(start.size(), kFileKindBytes)));
  if (!kind) return;
  throw NamedFileError({FileFailure::kNotAContainer, PathText(path.filename()), *kind}, 0, 0);
}

// The whole file walked by the reading rules; an error names the slot it met
// it at. `checked` hears of each entry as the walk passes it.
void CheckWholeFile(RandomAccessFile& file, const std::filesystem::path& path, CommandReport& report,
                    const EntryChecked& checked) {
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

// The picture a slot file of the entry reads back as: a side of 0 makes a
// 0-byte file, which is an empty picture.
Size PictureOf(const EntryHeader& entry) {
  if (entry.width == 0 || entry.height == 0) return {};
  return {entry.width, entry.height};
}

// An entry without a picture: its slot loses its file, where it has one. A
// failed removal is not the unpack's failure (the file stays as it was).
SlotReport RemoveSlotFile(FileSystem& files, const std::filesystem::path& file) {
  const bool removed = files.Exists(file) && files.Delete(file);
  return {SlotResult::kRemoved, file, std::nullopt, removed};
}

// The unpack of a container read through by the reading rules before any
// slot file is touched. Its slot files are written straight from its words
// into replacements of their own, on helper threads where the file system
// allows, the first of them while the rest of the file is still being read
// through. Only once every one of them is whole are they committed, in slot
// order, and the files of entries without a picture removed: a failure
// before that, reading or writing, leaves the folder as it was.
class CheckedUnpack {
 public:
  CheckedUnpack(const UnpackRequest& request, CommandTools tools, UnpackProgress& progress, RandomAccessFile& container,
                CommandReport& report)
      : request_(request),
        tools_(tools),
        progress_(progress),
        container_(container),
        report_(report),
        directory_(request.slotFolder()),
        writers_(container, tools.files.AllowsConcurrentFiles() ? tools.threads : nullptr,
                 SlotFileWriters::kMostThreads) {}

  void Run() {
    DeferredFolderFlushes flushes(tools_.files);
    CheckWholeFile(container_, request_.container, report_, [this](const EntryExtent& entry) {
      entries_.push_back(entry);
      HandOverUpTo(writers_.Ahead());
    });
    report_.output = directory_;
    HandOverUpTo(kSlotCount);
    AwaitEveryFile();
    CommitEveryFile();
    for (int i = 0; i < kSlotCount; ++i) {
      const std::filesystem::path file = SlotFile(i);
      progress_.Reaching(i, file);
      report_.MoveTo(i, request_.container);
      if (i == int(entries_.size())) break;  // the file ended before this entry
      const EntryHeader& entry = entries_[std::size_t(i)].header;
      if (entry.HasImage()) {
        tools_.image.SetAside();  // the file is another picture: decoded, not compared
        report_.perSlot[std::size_t(i)] = {SlotResult::kWritten, file, PictureOf(entry)};
      } else {
        report_.perSlot[std::size_t(i)] = RemoveSlotFile(tools_.files, file);
      }
      report_.MoveTo(i, file);
      progress_.Reached(i, report_.perSlot[std::size_t(i)]);
    }
    for (SlotFileJob& job : jobs_) job.file.reset();  // what they replaced is let go of before the flush
    flushes.Finish();
  }

 private:
  std::filesystem::path SlotFile(int i) const { return directory_ / SlotFileName(i); }

  // Slots before `end` that the read-through has passed, created and handed
  // to the writers; nothing after a slot whose file cannot be created.
  void HandOverUpTo(int end) {
    for (; handedOver_ < std::min<int>(end, int(entries_.size())); ++handedOver_) {
      const EntryExtent& entry = entries_[std::size_t(handedOver_)];
      if (!entry.header.HasImage()) continue;
      SlotFileJob& job = jobs_[std::size_t(handedOver_)];
      job.entry = entry;
      try {
        job.file = CreateReplacementOf(SlotFile(handedOver_), tools_.files);
      } catch (...) {
        job.failure = std::current_exception();
        job.done = true;
        handedOver_ = kSlotCount;
        return;
      }
      writers_.Start(job);
    }
  }

  // Every slot file written and on the disk; the first failure, in slot
  // order, is told at its slot.
  void AwaitEveryFile() {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (!entries_[i].header.HasImage()) continue;
      SlotFileJob& job = jobs_[i];
      writers_.Wait(job);
      if (!job.failure) continue;
      report_.MoveTo(int(i), job.failedReading ? request_.container : SlotFile(int(i)));
      std::rethrow_exception(job.failure);
    }
  }

  // Each whole file put in place, in slot order. Where one cannot be, the
  // files put in place before it are taken back, so that the folder is not
  // left half of one container and half of another.
  void CommitEveryFile() {
    std::vector<ReplacementFile*> committed;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      SlotFileJob& job = jobs_[i];
      if (!job.file) continue;
      report_.MoveTo(int(i), SlotFile(int(i)));
      try {
        job.file->Commit();
      } catch (...) {
        TakeBack(committed);
        throw;
      }
      committed.push_back(job.file.get());
    }
    report_.MoveTo(-1, request_.container);
  }

  static void TakeBack(const std::vector<ReplacementFile*>& committed) {
    for (auto file = committed.rbegin(); file != committed.rend(); ++file) {
      try {
        (*file)->Undo();
      } catch (const Error&) {  // the error that stopped the commits is the one to tell
      }
    }
  }

  const UnpackRequest& request_;
  CommandTools tools_;
  UnpackProgress& progress_;
  RandomAccessFile& container_;
  CommandReport& report_;
  const std::filesystem::path directory_;
  std::array<SlotFileJob, kSlotCount> jobs_;  // before the writers, which end before the jobs they write go
  SlotFileWriters writers_;
  std::vector<EntryExtent> entries_;  // as far as the read-through has come
  int handedOver_ = 0;                // slots before this one are handed over, or hold no image
};

// The salvage: entry after entry, each read into the working image and saved
// from it, until the file ends or an error stops it; what was written before
// stays.
void WriteSlotsAsRead(const UnpackRequest& request, CommandTools tools, UnpackProgress& progress,
                      RandomAccessFile& container, CommandReport& report) {
  SequentialReader from(container);
  BufferedReader in(from);
  ContainerReader reader(in);
  const std::filesystem::path directory = request.slotFolder();
  report.output = directory;
  DeferredFolderFlushes flushes(tools.files);
  reader.ReadFileHeader();
  for (int i = 0; i < kSlotCount; ++i) {
    const std::filesystem::path file = directory / SlotFileName(i);
    progress.Reaching(i, file);
    report.MoveTo(i, request.container);
    const std::optional<EntryHeader> entry = reader.NextEntry();
    if (!entry) break;
    if (entry->HasImage()) {
      ReadEntryImage(reader, *entry, i, tools.image);
      report.MoveTo(i, file);
      tools.image.SaveToFile(file, tools.files);
      report.perSlot[std::size_t(i)] = {SlotResult::kWritten, file, PictureOf(*entry)};
    } else {
      report.perSlot[std::size_t(i)] = RemoveSlotFile(tools.files, file);
    }
    report.MoveTo(i, file);
    progress.Reached(i, report.perSlot[std::size_t(i)]);
  }
  flushes.Finish();
}

// What the unpack would meet writing the slot files of `plan` into an
// existing folder: a target it may not replace (a folder, a FIFO, a file or
// folder not writable), or too little room for all of their bytes. Thrown
// as the unpack would throw it, at the slot it would meet it.
void ForeseeWriting(CommandReport& plan, const std::filesystem::path& folder, FileSystem& files) {
  std::uint64_t bytes = 0;
  for (int i = 0; i < kSlotCount; ++i) {
    const SlotReport& slot = plan.perSlot[std::size_t(i)];
    if (slot.result != SlotResult::kWritten) continue;
    plan.MoveTo(i, slot.file);
    try {
      files.CheckReplaceable(slot.file);
    } catch (const IoError& e) {
      throw NamedFileError({FileFailure::kCannotCreate, QuotedFullPath(slot.file),
                            e.systemError() ? files.Reason(e.systemError()) : e.what()},
                           e.code(), e.systemError());
    }
    bytes += Bmp24FileSize(slot.picture->width, slot.picture->height);
  }
  const std::optional<std::uint64_t> free = files.FreeBytes(folder);
  plan.MoveTo(-1, folder);
  if (free && bytes > *free) throw IoError(kIoFullDiskSystem, ENOSPC);
}

std::unique_ptr<RandomAccessFile> OpenContainer(const std::filesystem::path& path, FileSystem& files,
                                                CommandReport& report) {
  report.MoveTo(-1, path);
  std::unique_ptr<RandomAccessFile> file = files.OpenForRandomAccess(path);
  RefuseForeignFile(*file, path);
  return file;
}

}  // namespace

void ReadEntryImage(ContainerReader& reader, const EntryHeader& entry, int index, WorkingImage& image) {
  CheckImageSize(entry.width, entry.height, index);
  image.ResizeForOverwrite(entry.width, entry.height);
  ReadEntryPixels(reader, entry, image.view());
}

CommandReport Unpack(const UnpackRequest& request, CommandTools tools, UnpackProgress& progress) {
  return RunCommand([&](CommandReport& report) {
    const std::unique_ptr<RandomAccessFile> file = OpenContainer(request.container, tools.files, report);
    progress.Started();
    if (request.salvage) {
      WriteSlotsAsRead(request, tools, progress, *file, report);
    } else {
      CheckedUnpack(request, tools, progress, *file, report).Run();
    }
    report.completed = true;
  });
}

CommandReport PlanUnpack(const UnpackRequest& request, const std::filesystem::path& folder, FileSystem& files) {
  return RunCommand([&](CommandReport& report) {
    const std::unique_ptr<RandomAccessFile> file = OpenContainer(request.container, files, report);
    report.output = folder;
    std::vector<EntryHeader> entries;
    const auto planSlots = [&] {
      for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::filesystem::path slotFile = folder / SlotFileName(int(i));
        report.perSlot[i] = entries[i].HasImage()
                                ? SlotReport{SlotResult::kWritten, slotFile, PictureOf(entries[i])}
                                : SlotReport{SlotResult::kRemoved, slotFile, std::nullopt, files.Exists(slotFile)};
      }
    };
    try {
      CheckWholeFile(*file, request.container, report,
                     [&entries](const EntryExtent& entry) { entries.push_back(entry.header); });
    } catch (...) {
      // A salvage would write the slots before the error; the unpack none.
      if (request.salvage) planSlots();
      throw;
    }
    planSlots();
    ForeseeWriting(report, folder, files);
    report.MoveTo(-1, request.container);
    report.completed = true;
  });
}

}  // namespace bootpane
