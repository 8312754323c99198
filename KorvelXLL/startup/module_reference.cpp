/*
 * Holds at most one reference on this module: KeepModuleLoaded takes it once from this function's
 * address, LetModuleUnload frees it once, and ForgetModuleReferenceAtExit drops it without calling
 * FreeLibrary.
 */
#include "startup/module_reference.h"

#include <windows.h>

#include <utility>

namespace korvel::xll {
namespace {

HMODULE g_kept = nullptr;

}  // namespace

void KeepModuleLoaded() {
  if (g_kept) return;
  HMODULE self = nullptr;
  if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&KeepModuleLoaded),
                         &self))
    g_kept = self;
}

void LetModuleUnload() {
  if (HMODULE kept = std::exchange(g_kept, nullptr)) FreeLibrary(kept);
}

bool ModuleKeptLoaded() { return g_kept != nullptr; }

void ForgetModuleReferenceAtExit() { g_kept = nullptr; }

}  // namespace korvel::xll
