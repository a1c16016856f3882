// The window's two commands, as glue over the core's (core/commands/): ask
// the window for a file, run the command under the busy cursor, show each
// slot as the command passes it, and report success with a message box.
// They return what the command did; an error is thrown to the caller as a
// CommandError with what was done before it.
#pragma once

#include <QString>

#include "core/commands/command_report.h"
#include "slots/slot_set.h"
#include "slots/texts.h"

namespace bootpane {

// Asks for a StartUpRes.dll and unpacks it into the slot folder: every
// picture becomes its slot's file, and each slot whose entry holds none
// loses its file. A file the unpack cannot read through, or whose slot
// files cannot all be written, changes no slot file at all.
CommandReport UnpackCommand(SlotSet& slotSet);

// Asks where to write and composes the eight slots into a StartUpRes.dll,
// replacing any file there only once the new one is complete.
CommandReport PackCommand(SlotSet& slotSet);

// The pack dialog's initial name: slot 1's folder, then StartUpRes.dll.
QString PackInitialName(const QString& firstSlotFile);

FileDialogRequest UnpackDialogRequest();
FileDialogRequest PackDialogRequest(const QString& firstSlotFile);

}  // namespace bootpane
