// Where the add-in stands in the host's session: one value that every entry point and the event sink read,
// written only by the entry points that move it.
#pragma once

namespace korvel::xll {

enum class Session {
  kLoaded,           // the library is loaded and not yet opened
  kOpen,             // xlAutoOpen has run: the sink acts on the host's events
  kRemoved,          // xlAutoRemove has run and the host holds no sink of the add-in
  kRemovedSinkHeld,  // xlAutoRemove has run, but the host refused to take the sink's advise back
  kUnloading,        // the library's detach notification has started
};

Session CurrentSession();
void EnterSession(Session session);
// Whether an event the host sends now is acted on: from the load (no sink can be connected before the first
// open) and while open; a removed or unloading add-in answers without acting.
bool SessionActsOnEvents();

}  // namespace korvel::xll
