#include "cli/convert_command.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QSet>
#include <iostream>
#include <vector>

#include "cli/language.h"
#include "cli/preview_output.h"
#include "cli/terminal.h"
#include "convert/convert.h"
#include "core/error.h"
#include "qt/paths.h"
#include "qt/picture_image.h"
#include "core/commands/working_image.h"
#include "system/posix/picture_memory.h"

namespace bootpane::cli {

namespace {

enum class Format { kBmp, kPng };

struct Job {
  QString picture;
  QString output;
  Format format = Format::kBmp;
};

// The convert library's refusal of a value ("size \"80x\": ...") is a usage error.
template <typename Parse>
auto ParseValue(Parse parse, const QString& text) {
  try {
    return parse(text);
  } catch (const Error& e) {
    throw UsageError(ErrorLine(e), Command::Convert);
  }
}

ConvertOptions ConvertOptionsOf(const Invocation& invocation, FileSystem& files) {
  ConvertOptions options;
  if (invocation.like.isNull()) {
    options.size = ParseValue(ParseSize, invocation.size);
  } else {
    // A slot outside 1 to 8 is a typing error; a file without that picture is a failure.
    const EntryReference entry = ParseValue(ParseLike, invocation.like);
    options.size = SizeOfEntry(entry.container, entry.slotNumber, files);
  }
  if (!invocation.fit.isNull()) options.fit = ParseValue(ParseFit, invocation.fit);
  if (!invocation.background.isNull()) options.background = ParseValue(ParseColour, invocation.background);
  if (!invocation.dither.isNull()) options.dither = ParseValue(ParseDither, invocation.dither);
  // A size too large, or too wide for the dither, is a usage error too.
  try {
    CheckConvertOptions(options);
  } catch (const Error& e) {
    throw UsageError(ErrorLine(e), Command::Convert);
  }
  return options;
}

// The suffix decides the format, so that a .png is never a BMP under
// another name; standard output is the device's BMP.
Format FormatOf(const QString& output) {
  if (output == kStandardStream) return Format::kBmp;
  const QString suffix = QFileInfo(FileNamePart(output)).suffix().toLower();
  if (suffix == u"bmp") return Format::kBmp;
  if (suffix == u"png") return Format::kPng;
  throw UsageError(Cli::tr("%1: the output must end in .bmp or .png").arg(Name(output)), Command::Convert);
}

// "-o DIR/" (or a folder that exists): each picture as DIR/NAME.bmp.
std::vector<Job> JobsIntoFolder(const Invocation& invocation) {
  const QString folder = invocation.output.endsWith(u'/') ? invocation.output : invocation.output + u'/';
  RequireFolder(folder);
  std::vector<Job> jobs;
  QSet<QString> outputs;
  for (const QString& picture : invocation.pictures) {
    if (picture == kStandardStream) {
      throw UsageError(Cli::tr("standard input (-) needs -o FILE, not a folder"), Command::Convert);
    }
    const QString output = folder + QFileInfo(FileNamePart(picture)).completeBaseName() + QStringLiteral(".bmp");
    if (outputs.contains(output)) {
      throw UsageError(Cli::tr("%1: two pictures would both be written there").arg(Name(output)), Command::Convert);
    }
    outputs.insert(output);
    jobs.push_back({picture, output, Format::kBmp});
  }
  return jobs;
}

std::vector<Job> JobsOf(const Invocation& invocation) {
  const QString& output = invocation.output;
  if (!invocation.preview.isNull() && invocation.pictures.size() > 1) {
    throw UsageError(Cli::tr("--preview shows one picture, not several"), Command::Convert);
  }
  if (output != kStandardStream && (output.endsWith(u'/') || IsFolder(output))) return JobsIntoFolder(invocation);
  if (invocation.pictures.size() > 1) {
    throw UsageError(Cli::tr("several pictures go into a folder: -o DIR/"), Command::Convert);
  }
  return {{invocation.pictures[0], output, FormatOf(output)}};
}

// The device's colours as PNG, written as a replacement like every output.
void SavePng(const WorkingImage& image, const QString& path, FileSystem& files) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(ImageOf(image.picture()))) throw Failure(path + QStringLiteral(": ") + writer.errorString());
  const QByteArray& bytes = buffer.data();
  const std::unique_ptr<ReplacementFile> file = files.CreateReplacement(ToPath(path));
  file->Write(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
  file->Commit();
}

void Convert(const Job& job, const ConvertOptions& options, const QString& preview, CommandLineFiles& files,
             const Printing& print) {
  SizedPictureHook previewHook;
  if (!preview.isNull()) {
    previewHook = [&](const QImage& sized) { WriteDitherPreview(sized, preview, files, print.lines, print.quiet); };
  }
  WorkingImage image(SystemPictureMemory());
  ConvertPicture(job.picture, options, files, image, previewHook);
  try {
    if (job.format == Format::kPng) {
      SavePng(image, job.output, files);
    } else {
      image.SaveToFile(ToPath(job.output), files);
    }
  } catch (const IoError& e) {
    FailAbout(job.output, e);
  }
  if (print.quiet) return;
  // The output as it was named, folder and all: "photo.jpg -> pics/1.bmp, 800 x 480".
  PrintLine(print.lines, Cli::tr("%1 -> %2, %3 x %4")
                             .arg(StreamOrPath(job.picture, false), StreamOrPath(job.output, true))
                             .arg(image.Width())
                             .arg(image.Height()));
}

}  // namespace

// Each picture in turn; one that fails is told and the others are still
// made, as cp and convert tools do, and the exit status says that one failed.
int RunConvert(const Invocation& invocation, CommandLineFiles& files, const Printing& print) {
  const std::vector<Job> jobs = JobsOf(invocation);
  const ConvertOptions options = ConvertOptionsOf(invocation, files);
  if (invocation.noClobber) files.RefuseExisting();
  int status = 0;
  for (const Job& job : jobs) {
    try {
      if (invocation.noClobber) RefuseToReplace(job.output, files);
      Convert(job, options, invocation.preview, files, print);
    } catch (const Failure& e) {
      if (jobs.size() == 1) throw;
      PrintLine(std::cerr, QStringLiteral("bootpane-cli: ") + e.text());
      status = kExitFailed;
    } catch (const Error& e) {
      if (jobs.size() == 1) throw;
      PrintLine(std::cerr, QStringLiteral("bootpane-cli: ") + ErrorLine(e));
      status = kExitFailed;
    }
  }
  return status;
}

}  // namespace bootpane::cli
