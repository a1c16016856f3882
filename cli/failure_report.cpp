#include "cli/failure_report.h"

#include "cli/language.h"
#include "cli/output.h"
#include "cli/terminal.h"
#include "cli/text.h"

namespace bootpane::cli {

namespace {

std::string ReasonOf(const FailureCause& cause) {
  if (cause.namedFile) return NamedFileText(*cause.namedFile, cause.ioCode, cause.systemError);
  if (cause.refusedSize) {
    const auto [width, height] = *cause.refusedSize;
    // The sentence names the slot where the error's own text does: the
    // page says the same words ("huge.bmp: Slot 6: an image of ...").
    const bool slotInText = cause.textNamesSlot && cause.place.slot >= 0;
    return slotInText ? ImageSizeText(width, height, cause.place.slot) : ImageSizeClauseText(width, height);
  }
  if (cause.ioCode != 0) return WithReason(IoText(cause.ioCode), cause.systemError);
  return WithReason(WindowText(cause.text), cause.systemError);
}

}  // namespace

std::string DescribeFailure(const FailureCause& cause) {
  const std::string reason = ReasonOf(cause);
  // A text that names its file says the system's reason already.
  const std::string file = cause.place.file.native();
  const std::string text = file.empty() || cause.namedFile ? reason : Tr("%1: %2", {Name(file), reason});
  if (cause.place.slot < 0 || cause.textNamesSlot) return text;
  return Tr("slot %1: %2", {cause.place.slot + 1, text});
}

int ReportFailure(std::exception_ptr failure, std::ostream& out, std::ostream& err) {
  try {
    std::rethrow_exception(failure);
  } catch (const UsageError& e) {
    // One line and where to read more, as GNU tools do.
    PrintLine(err, "bootpane-cli: " + e.text());
    PrintLine(err, TryHelpLine(e.command()));
    return kExitUsage;
  } catch (const Failure& e) {
    out.flush();  // the slot lines so far come before the error
    PrintLine(err, "bootpane-cli: " + e.text());
    return kExitFailed;
  } catch (const std::exception& e) {
    out.flush();
    PrintLine(err, "bootpane-cli: " + ErrorLine(e));
    return kExitFailed;
  }
}

}  // namespace bootpane::cli
