/*
 * Runs a command's steps and turns any exception they let escape into a CommandError that carries
 * the report as it stood, with a FailureCause holding the error's text, place and details taken
 * from the known error types.
 */
#include "core/commands/command_report.h"

#include <new>

#include "core/image_limits.h"

namespace bootpane {

FailureCause CauseOf(const std::exception& e, const CommandPlace& place) {
  FailureCause cause;
  cause.text = e.what();
  cause.place = place;
  // The first match among IoError, NamedFileError and ImageSizeError fills its fields; any other
  // exception gives only text and place.
  if (const auto* io = dynamic_cast<const IoError*>(&e)) {
    cause.ioCode = io->code();
    cause.systemError = io->systemError();
  } else if (const auto* named = dynamic_cast<const NamedFileError*>(&e)) {
    cause.ioCode = named->code();
    cause.systemError = named->systemError();
    cause.namedFile = named->parts();
  } else if (const auto* size = dynamic_cast<const ImageSizeError*>(&e)) {
    cause.refusedSize = {size->width(), size->height()};
    cause.textNamesSlot = size->slotIndex().has_value();
  }
  return cause;
}

CommandReport RunCommand(const std::function<void(CommandReport&)>& steps) {
  CommandReport report;
  try {
    steps(report);
  } catch (const CommandError&) {
    // Rethrown unchanged, so an error wrapped already keeps its own cause and report.
    throw;
  } catch (const std::bad_alloc&) {
    // Caught before std::exception, so the text is texts::kOutOfMemory, not the library's.
    FailureCause cause = CauseOf(Error(texts::kOutOfMemory), report.at);
    throw CommandError(std::move(cause), std::move(report));
  } catch (const std::exception& e) {
    FailureCause cause = CauseOf(e, report.at);  // before the report is moved into the error
    throw CommandError(std::move(cause), std::move(report));
  }
  return report;
}

}  // namespace bootpane
