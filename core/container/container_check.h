// A container walked by the reading rules exactly as the unpack reads it,
// with the pixels skipped: every header, every size and every word count.
// The unpack makes this pass first and writes or removes a slot file only
// when it succeeds, so a file it cannot read through changes nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/container/entry_pixels.h"
#include "core/container/startupres.h"
#include "core/files/byte_stream.h"

namespace bootpane {

// Throws the error the unpack would meet first: IoError "Read beyond end of
// file", ImageSizeError naming the slot, Error "Division by zero" (a present
// entry of width 0 with words), or the file's own IoError. `slot` says where
// the walk is: -1 in the file header, then the index of the entry.
// `checked` hears of each entry, and where its words stand, once the walk has
// passed it: the unpack begins to write it while the rest is walked.
using EntryChecked = std::function<void(const EntryExtent&)>;
void CheckContainer(BufferedReader& in, int& slot, const EntryChecked& checked = {});

}  // namespace bootpane
