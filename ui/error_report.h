// The program's default error report: what the error box says for an error
// that ended a handler.
#pragma once

#include <QString>

namespace bootpane {

// The error's text with a full stop added, unless it already ends in one or
// in a character that sorts below it ("!", ")", a space ...); an empty text
// stays empty. Users and support notes know the texts in this form.
QString ErrorReportText(const QString& message);

}  // namespace bootpane
