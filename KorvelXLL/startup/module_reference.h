// A reference the library holds on itself while the host holds its event sink beyond the add-in's reach: the
// host's FreeLibrary then leaves the module loaded, whole (its static objects, its imports), and the host
// never calls a sink in freed code. A pin taken inside the detach notification would come too late: by then
// the runtime has destroyed the static objects and the loader has let go of the imports.
#pragma once

namespace korvel::xll {

// Takes the reference once (GetModuleHandleExW from this module's address, without the pin flag); later calls
// change nothing. Never from the loader's notification.
void KeepModuleLoaded();
// Gives the reference back, once. Only from an export the host is calling: the host holds its own count of
// the library then, so this cannot unmap the code that is running.
void LetModuleUnload();
bool ModuleKeptLoaded();
// Process exit: the reference is forgotten without a call into the loader.
void ForgetModuleReferenceAtExit();

}  // namespace korvel::xll
