// Which processor a thread runs on, and moving it off one, for two threads
// that hand work to each other and must not share a processor.
#pragma once

namespace bootpane {

// The processor the calling thread runs on, or -1 where the system does not say.
int CurrentProcessor();

// Moves the calling thread to another processor it may run on, and keeps it
// off `processor` from then on. False where there is none, or the system
// does not allow it; the thread then stays where it is.
bool MoveOffProcessor(int processor);

}  // namespace bootpane
