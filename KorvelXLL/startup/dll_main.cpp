// The loader's notification. Nothing runs at attach: OLE is initialised by xlAutoOpen on the host's thread,
// never under the loader lock. The detach comes only when the host holds no sink of the add-in that an
// export could not take back: from a refused Unadvise on, and from xlAutoClose on while the host holds the
// sink, the library holds a reference on itself (module_reference.h). When the host frees the library with
// the sink still advised all the same (no removal and no xlAutoClose before), the sink is disconnected
// first, or the host would call into freed code. Then the objects it still holds are released. At process
// exit (reserved set) nothing is touched, since the host's objects may be gone already: the connection's
// pointers are dropped so that no destructor releases them either.
#include <windows.h>

#include "startup/event_sink.h"
#include "startup/held_objects.h"
#include "startup/session.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH) {
    try {
      korvel::xll::EnterSession(korvel::xll::Session::kUnloading);
      if (reserved) {
        korvel::xll::AbandonEventConnectionAtExit();
      } else {
        korvel::xll::DisconnectEventSinkAtUnload();
        korvel::xll::ReleaseHeldObjects();
      }
    } catch (...) {
    }
  }
  return TRUE;
}

// The C runtime's own entry, which runs the static constructors, DllMain and the static destructors.
extern "C" BOOL WINAPI DllMainCRTStartup(HANDLE module, DWORD reason, LPVOID reserved);
// The statically linked C++ runtime allocates its emergency exception pool (about 72 KiB) when the library
// loads and frees it only when asked: each load and unload in one host process would keep it.
namespace __gnu_cxx {
void __freeres();
}

// The library's entry point (see the link options): the runtime's entry, and after it, when the library is
// being freed (not at process exit, reserved null), the C++ runtime's pool. Nothing of the library runs
// after that: the static destructors have run, and nothing can throw into the freed pool.
extern "C" BOOL WINAPI KorvelXllEntry(HANDLE module, DWORD reason, LPVOID reserved) {
  const BOOL result = DllMainCRTStartup(module, reason, reserved);
  if (reason == DLL_PROCESS_DETACH && !reserved) __gnu_cxx::__freeres();
  return result;
}
