// bootpane-cli's own texts, in the line's language (texts/texts.h): the
// English of the sources, or its Chinese from the one table of texts.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "texts/texts.h"

namespace bootpane::cli {

// Tr("slot %1: empty", {3}): the text of context "Cli", its values put in.
inline std::string Tr(std::string_view english, std::initializer_list<TextArg> values = {}) {
  return Fill(Translate("Cli", english), values);
}

}  // namespace bootpane::cli
