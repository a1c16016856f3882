// The convert module (cli/convert_module.h): `bootpane-cli convert`, which
// reads pictures through Qt's readers and libheif (convert/), and the
// formats other than PNG that `sheet` writes through Qt's writers. Built as
// bootpane-convert.so and loaded by the program only when a command needs it.

#include <QBuffer>
#include <QCoreApplication>
#include <QImageWriter>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <iostream>
#include <set>
#include <vector>

#include "cli/convert_module.h"
#include "cli/failure_report.h"
#include "cli/language.h"
#include "cli/picture_file.h"
#include "cli/picture_values.h"
#include "cli/terminal.h"
#include "cli/text.h"
#include "convert/convert.h"
#include "core/commands/working_image.h"
#include "core/error.h"
#include "core/sheets/dither_preview.h"
#include "qt/paths.h"
#include "qt/picture_image.h"
#include "system/linux/picture_memory.h"
#include "system/linux/process_signals.h"

namespace bootpane::cli {

namespace {

// Qt's own texts (a reader's "Unsupported image format") come from Qt's
// translations; convert's from the one table of texts.
class TableTranslator final : public QTranslator {
 public:
  QString translate(const char* context, const char* source, const char*, int) const override {
    const std::optional<std::string_view> chinese = ChineseOf(context, source ? source : "");
    return chinese ? QString::fromUtf8(chinese->data(), qsizetype(chinese->size())) : QString();
  }
  bool isEmpty() const override { return false; }
};

// The application object, through which Qt finds its picture plugins and the
// translations are installed, made at the first call and kept to the end:
// destroyed among the exit handlers, it would meet Qt's own globals gone.
void Prepare(const ModuleSetting& setting) {
  static bool prepared = false;
  ProcessTerminal() = Terminal(setting.terminalCodeset);
  if (!prepared) {
    prepared = true;
    // This copy of the OS layer lists its own temporaries for the signals;
    // its handler runs before the program's.
    PrepareProcessSignals();
    static int argc = 1;
    static char name[] = "bootpane-cli";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    if (setting.language == Language::kChinese) {
      QCoreApplication::installTranslator(new TableTranslator);
      auto* qt = new QTranslator;
      if (qt->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt);
      }
    }
  }
  // The application object takes the user's locale again; the program's
  // own settings go back over it.
  SpeakLanguage(setting.language);
}

// A name's bytes as Qt's string, and back: every byte kept (qt/paths.h).
QString Q(const std::string& bytes) { return FileNameFromBytes(QByteArray::fromStdString(bytes)); }

enum class Format { kBmp, kPng };

struct Job {
  std::string picture;
  std::string output;
  Format format = Format::kBmp;
};

// A refusal of a value ("size \"80x\": ...") is a usage error.
template <typename Parse>
auto ParseValue(Parse parse, const std::string& text) {
  try {
    return parse(text);
  } catch (const Error& e) {
    throw UsageError(ErrorLine(e), Command::Convert);
  }
}

template <typename Parse>
auto ParseQtValue(Parse parse, const std::string& text) {
  return ParseValue([&](const std::string& value) { return parse(Q(value)); }, text);
}

ConvertOptions ConvertOptionsOf(const Invocation& invocation, FileSystem& files) {
  ConvertOptions options;
  Size size;
  if (!invocation.like) {
    size = ParseValue(ParseSize, *invocation.size);
  } else {
    // A slot outside 1 to 8 is a typing error; a file without that picture is a failure.
    const EntryReference entry = ParseValue(ParseLike, *invocation.like);
    size = SizeOfEntry(entry.container, entry.slotNumber, files);
  }
  options.size = QSize(size.width, size.height);
  if (invocation.fit) options.fit = ParseQtValue(ParseFit, *invocation.fit);
  if (invocation.background) options.background = ParseQtValue(ParseColour, *invocation.background);
  if (invocation.dither) options.dither = ParseQtValue(ParseDither, *invocation.dither);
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
Format FormatOf(const std::string& output) {
  if (output == kStandardStream) return Format::kBmp;
  const std::string suffix = PictureSuffix(output);
  if (suffix == "bmp") return Format::kBmp;
  if (suffix == "png") return Format::kPng;
  throw UsageError(Tr("%1: the output must end in .bmp or .png", {Name(output)}), Command::Convert);
}

// "photo.jpg" -> "photo": the name before its last suffix.
std::string BaseName(const std::string& path) {
  const std::string name = path.substr(path.rfind('/') + 1);
  return name.substr(0, name.rfind('.'));
}

// "-o DIR/" (or a folder that exists): each picture as DIR/NAME.bmp.
std::vector<Job> JobsIntoFolder(const Invocation& invocation) {
  const std::string& given = invocation.Output();
  const std::string folder = given.back() == '/' ? given : given + '/';
  RequireFolder(folder);
  std::vector<Job> jobs;
  std::set<std::string> outputs;
  for (const std::string& picture : invocation.pictures) {
    if (picture == kStandardStream) {
      throw UsageError(Tr("standard input (-) needs -o FILE, not a folder"), Command::Convert);
    }
    const std::string output = folder + BaseName(picture) + ".bmp";
    if (!outputs.insert(output).second) {
      throw UsageError(Tr("%1: two pictures would both be written there", {Name(output)}), Command::Convert);
    }
    jobs.push_back({picture, output, Format::kBmp});
  }
  return jobs;
}

std::vector<Job> JobsOf(const Invocation& invocation) {
  const std::string& output = invocation.Output();
  if (invocation.preview && invocation.pictures.size() > 1) {
    throw UsageError(Tr("--preview shows one picture, not several"), Command::Convert);
  }
  if (output != kStandardStream && (output.back() == '/' || IsFolder(output))) return JobsIntoFolder(invocation);
  if (invocation.pictures.size() > 1)
    throw UsageError(Tr("several pictures go into a folder: -o DIR/"), Command::Convert);
  return {{invocation.pictures[0], output, FormatOf(output)}};
}

// `picture` in a format Qt writes, where it writes the one named.
bool EncodeWithQt(ConstPictureView picture, const std::string& suffix, std::vector<std::uint8_t>& bytes) {
  const QByteArray format = QByteArray::fromStdString(suffix);
  if (!QImageWriter::supportedImageFormats().contains(format)) return false;
  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  const QImage image(reinterpret_cast<const uchar*>(picture.pixels), picture.width, picture.height,
                     qsizetype(picture.stride) * 4, QImage::Format_RGB32);
  if (!writer.write(image)) throw Error(writer.errorString().toStdString());
  bytes.assign(encoded.begin(), encoded.end());
  return true;
}

// The sized picture and each dither side by side, and each dither's error.
void WriteDitherPreview(const QImage& sized, const std::string& path, FileSystem& files, const Printing& print) {
  const QImage rgb = sized.convertToFormat(QImage::Format_RGB32);
  if (rgb.isNull()) throw Error(Tr("%1: %2", {path, WindowText(texts::kOutOfMemory)}));
  const DitherPreview preview = MakeDitherPreview(ViewOf(rgb), SystemPictureMemory());
  WritePictureFile(preview.picture, path, files, EncodeWithQt, Command::Convert);
  if (print.quiet) return;
  for (std::size_t i = 0; i < kPreviewDithers.size(); ++i) {
    PrintLine(print.lines,
              Tr("dither %1: blurred error %2", {DitherName(kPreviewDithers[i]), ErrorText(preview.errors[i])}));
  }
  PrintLine(print.lines, Tr("%1: the crop at %2,%3, %4 x %5, where plain truncation bands most",
                            {Name(path), preview.crop.x, preview.crop.y, preview.crop.width, preview.crop.height}));
}

void Convert(const Job& job, const ConvertOptions& options, const std::optional<std::string>& preview,
             FileSystem& files, const Printing& print) {
  SizedPictureHook previewHook;
  if (preview) previewHook = [&](const QImage& sized) { WriteDitherPreview(sized, *preview, files, print); };
  WorkingImage image(SystemPictureMemory());
  ConvertPicture(Q(job.picture), options, files, image, previewHook);
  try {
    if (job.format == Format::kPng) {
      WritePictureFile(image.picture(), job.output, files, EncodeWithQt, Command::Convert);
    } else {
      image.SaveToFile(job.output, files);
    }
  } catch (const IoError& e) {
    FailAbout(job.output, e);
  }
  if (print.quiet) return;
  // The output as it was named, folder and all: "photo.jpg -> pics/1.bmp, 800 x 480".
  PrintLine(print.lines, Tr("%1 -> %2, %3 x %4", {StreamOrPath(job.picture, false), StreamOrPath(job.output, true),
                                                  image.Width(), image.Height()}));
}

// `convert *.bmp --size 800x480 -o ./` would write each original over: no
// output, nor the preview, may be a picture read or the container --like
// reads, and that is known before the first picture is made.
void RefuseOutputsThatAreInputs(const Invocation& invocation, const std::vector<Job>& jobs) {
  std::vector<std::string> inputs = invocation.pictures;
  if (invocation.like) inputs.push_back(ParseValue(ParseLike, *invocation.like).container);
  for (const Job& job : jobs) RefuseOutputThatIsAnInput(job.output, inputs);
  if (invocation.preview) RefuseOutputThatIsAnInput(*invocation.preview, inputs);
}

// The preview's suffix says its format: one Qt cannot write is refused
// before the picture is made, not once the BMP is written.
void RefuseUnwritablePreview(const Invocation& invocation) {
  if (!invocation.preview) return;
  const std::string suffix = PictureSuffix(*invocation.preview);
  if (suffix.empty() || suffix == "png") return;
  if (QImageWriter::supportedImageFormats().contains(QByteArray::fromStdString(suffix))) return;
  throw UsageError(Tr("%1: no picture of this suffix can be written", {Name(*invocation.preview)}), Command::Convert);
}

// Each picture in turn; one that fails is told and the others are still
// made, as cp and convert tools do, and the exit status says that one failed.
int RunJobs(const Invocation& invocation, CommandLineFiles& files, const Printing& print) {
  const std::vector<Job> jobs = JobsOf(invocation);
  const ConvertOptions options = ConvertOptionsOf(invocation, files);
  RefuseOutputsThatAreInputs(invocation, jobs);
  RefuseUnwritablePreview(invocation);
  if (invocation.noClobber) files.RefuseExisting();
  int status = 0;
  for (const Job& job : jobs) {
    try {
      if (invocation.noClobber) RefuseToReplace(job.output, files);
      Convert(job, options, invocation.preview, files, print);
    } catch (const Error&) {
      if (jobs.size() == 1) throw;
      ReportFailure(std::current_exception(), print.lines, std::cerr);
      status = kExitFailed;
    }
  }
  return status;
}

int RunConvert(const ModuleSetting& setting, const Invocation& invocation, CommandLineFiles& files,
               const Printing& print) {
  try {
    Prepare(setting);
    return RunJobs(invocation, files, print);
  } catch (...) {
    return ReportFailure(std::current_exception(), print.lines, std::cerr);
  }
}

bool EncodePicture(const ModuleSetting& setting, ConstPictureView picture, const std::string& suffix,
                   std::vector<std::uint8_t>& bytes) {
  Prepare(setting);
  return EncodeWithQt(picture, suffix, bytes);
}

constexpr ConvertModule kModule{kConvertModuleVersion, RunConvert, EncodePicture};

}  // namespace

}  // namespace bootpane::cli

extern "C" __attribute__((visibility("default"))) const bootpane::cli::ConvertModule* bootpane_convert_module() {
  return &bootpane::cli::kModule;
}
