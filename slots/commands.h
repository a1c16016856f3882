// The two commands: unpack a StartUpRes.dll into the slots and their files,
// and pack the slots into a new StartUpRes.dll. Both ask the window for a
// file, run under the busy cursor, let the window repaint once per slot,
// report success with a message box, and return what they did; an error is
// thrown to the caller as a CommandError with what was done before it.
#pragma once

#include <optional>
#include <string>

#include "core/container/container_check.h"
#include "core/container/container_reader.h"
#include "core/container/entry_pixels.h"
#include "core/image_limits.h"
#include "slots/command_report.h"
#include "slots/slot_set.h"
#include "slots/texts.h"

namespace bootpane {

// Asks for a StartUpRes.dll and writes its images as 1.bmp ... 8.bmp in the
// program directory; the slot files of entries without an image are deleted.
// The whole file is read through by the reading rules first: a file the
// unpack cannot read to its end changes no slot file at all.
CommandReport UnpackCommand(SlotSet& slotSet);

// The unpack of a damaged file, to recover what can be read of it: the
// slots before the error are written (and removed) as they come, the rest
// are left as they were, and the error comes after them.
CommandReport SalvageCommand(SlotSet& slotSet);

// Asks where to write and composes the eight slots into a StartUpRes.dll,
// replacing any file there only once the new one is complete.
CommandReport PackCommand(SlotSet& slotSet);

// One present entry's pixels into the working image: a white picture of the
// entry's size, then word k at column k mod width, row k div width, words
// outside the picture ignored. `index` names the slot in errors.
void ReadEntryImage(ContainerReader& reader, const EntryHeader& entry, int index, WorkingImage& image);

// The pack dialog's initial name: slot 1's folder, then StartUpRes.dll.
QString PackInitialName(const QString& firstSlotFile);

FileDialogRequest UnpackDialogRequest();
FileDialogRequest PackDialogRequest(const QString& firstSlotFile);

}  // namespace bootpane
