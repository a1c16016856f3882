#include "ui/error_report.h"

namespace bootpane {

QString ErrorReportText(const QString& message) {
  // The comparison is by UTF-16 code unit, so anything outside ASCII (a
  // Chinese character, a surrogate) sorts above '.' and gets the full stop.
  if (message.isEmpty() || message.back() <= u'.') return message;
  return message + u'.';
}

}  // namespace bootpane
