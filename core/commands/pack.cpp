#include "core/commands/pack.h"

#include <array>
#include <memory>
#include <optional>

#include "core/bmp/bmp_reader.h"
#include "core/commands/slot_file_read_ahead.h"
#include "core/container/container_writer.h"
#include "core/container/entry_pixels.h"
#include "core/image_limits.h"

namespace bootpane {

namespace {

// The first two reads of a pack in a fresh working image both take fresh
// memory, which on a virtual machine can cost milliseconds a picture: the
// second slot file's picture is made while the first one is read, so that
// the two costs overlap. Only up to this size: only so small a picture has
// its memory faulted in as it is made (the OS layer's picture memory); a
// larger one is touched by its first writes whenever it is made, so making
// it early gains nothing.
constexpr std::int64_t kMostPreparedPixels = (std::int64_t{6} << 20) / 4;

class SlotPictures {
 public:
  // Which slots have a file is looked at once, as the pack begins: a file
  // that is gone by the time the pack opens it, while the slot before it is
  // written or the second picture made ahead, fails at its slot as any file
  // that cannot be opened does, and is never packed as an empty slot.
  SlotPictures(const PackRequest& request, CommandTools tools)
      : request_(request), tools_(tools), ahead_(tools.files.AllowsConcurrentFiles() ? tools.threads : nullptr) {
    for (int i = 0; i < kSlotCount; ++i) {
      const std::filesystem::path& file = request_.slotFiles[std::size_t(i)];
      hasFile_[std::size_t(i)] = !file.empty() && tools_.files.Exists(file);
    }
  }

  bool HasFile(int i) const { return hasFile_[std::size_t(i)]; }

  // Each slot's file is read while the slot before it is written; the read
  // goes into the memory of the picture shown before that one.
  void ReadAhead(int i) {
    if (i >= kSlotCount || !HasFile(i)) return;
    WorkingImage& image = tools_.image;
    ahead_.Begin(request_.slotFiles[std::size_t(i)], tools_.files, image.TakeSpare(), image.memory());
  }

  void PrepareSecondRead() {
    for (int i = 1; i < kSlotCount; ++i) {
      if (!HasFile(i)) continue;
      try {
        const std::unique_ptr<RandomAccessFile> opened = OpenToLoad(request_.slotFiles[std::size_t(i)], tools_.files);
        const std::optional<Size> size = ReadBmpSize(*opened);
        if (size && std::int64_t{size->width} * size->height <= kMostPreparedPixels) {
          tools_.image.PrepareSpare(size->width, size->height);
        }
      } catch (const Error&) {  // told when the slot is read
      }
      return;
    }
  }

  // Slot i's picture into the working image: the one read ahead, or the
  // file read now. A picture too large is refused with its slot named.
  void Load(int i) {
    const std::filesystem::path& file = request_.slotFiles[std::size_t(i)];
    try {
      if (ahead_.path() == file) {
        tools_.image.PutLoaded(ahead_.Take());
      } else {
        ahead_.Drop();
        tools_.image.LoadFromFile(file, tools_.files);
      }
    } catch (const ImageSizeError& e) {
      CheckImageSize(e.width(), e.height(), i);
    }
  }

 private:
  const PackRequest& request_;
  CommandTools tools_;
  std::array<bool, kSlotCount> hasFile_{};
  SlotFileReadAhead ahead_;
};

std::unique_ptr<ReplacementFile> CreateOutput(const PackRequest& request, FileSystem& files) {
  return request.refuseExisting ? files.CreateNew(request.output) : files.CreateReplacement(request.output);
}

}  // namespace

CommandReport Pack(const PackRequest& request, CommandTools tools, PackProgress& progress) {
  return RunCommand([&](CommandReport& report) {
    report.MoveTo(-1, request.output);
    const std::unique_ptr<ReplacementFile> file = CreateOutput(request, tools.files);
    report.output = request.output;
    progress.Started();
    BufferedWriter out(*file);
    ContainerWriter writer(out);
    writer.WriteFileHeader();
    WorkingImage& image = tools.image;
    SlotPictures pictures(request, tools);
    pictures.ReadAhead(0);
    pictures.PrepareSecondRead();
    for (int i = 0; i < kSlotCount; ++i) {
      const std::filesystem::path& slotFile = request.slotFiles[std::size_t(i)];
      report.MoveTo(i, slotFile);
      const bool loaded = pictures.HasFile(i);
      if (loaded) pictures.Load(i);
      pictures.ReadAhead(i + 1);
      SlotReport& slot = report.perSlot[std::size_t(i)];
      slot = {loaded ? SlotResult::kPacked : SlotResult::kEmpty, slotFile,
              loaded ? std::optional(Size{image.Width(), image.Height()}) : std::nullopt};
      progress.Loaded(i, slot);
      report.MoveTo(-1, request.output);  // what fails now is the container, not the slot's file
      writer.WriteEntryHeader(loaded ? PresentEntry(i, image.Width(), image.Height()) : AbsentEntry(i));
      if (loaded) WritePictureWords(writer, image.picture().view());
    }
    writer.Finish();
    file->Commit();
    report.completed = true;
  });
}

std::array<std::filesystem::path, kSlotCount> SlotFilesIn(const std::filesystem::path& folder, FileSystem& files) {
  std::array<std::filesystem::path, kSlotCount> slotFiles;
  for (int i = 0; i < kSlotCount; ++i) {
    std::filesystem::path file = folder / SlotFileName(i);
    if (files.Exists(file)) slotFiles[std::size_t(i)] = std::move(file);
  }
  return slotFiles;
}

}  // namespace bootpane
