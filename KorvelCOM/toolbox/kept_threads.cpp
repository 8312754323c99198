#include "toolbox/kept_threads.h"

#include <atomic>
#include <new>

namespace korvel {
namespace {

// How long an idle thread waits for a job: long enough to serve a macro's sorts one after another, short
// enough that a host left alone loses the threads (as the platform's own pool lets its workers go).
constexpr DWORD kIdleMilliseconds = 5000;

// More would only be made by many sorts at once; beyond this they do with fewer threads.
constexpr unsigned kMostThreads = 64;

struct KeptThread {
  CONDITION_VARIABLE wake = CONDITION_VARIABLE_INIT;
  void (*job)(void*) = nullptr;
  void* argument = nullptr;
  KeptThread* next_idle = nullptr;
  HMODULE module = nullptr;
};

// Plain data with constant initialisation and no destructor: at process exit the threads are gone before the
// module's static objects would be destroyed, and none of this may be torn down under a thread still asleep.
SRWLOCK g_lock = SRWLOCK_INIT;
KeptThread* g_idle = nullptr;
unsigned g_alive = 0;
std::atomic<DWORD> g_idle_milliseconds{kIdleMilliseconds};

void TakeOffIdleList(KeptThread* self) {
  for (KeptThread** link = &g_idle; *link; link = &(*link)->next_idle) {
    if (*link == self) {
      *link = self->next_idle;
      return;
    }
  }
}

DWORD WINAPI KeptThreadMain(void* parameter) {
  KeptThread* self = static_cast<KeptThread*>(parameter);
  AcquireSRWLockExclusive(&g_lock);
  for (;;) {
    while (!self->job) {
      if (!SleepConditionVariableSRW(&self->wake, &g_lock, g_idle_milliseconds.load(), 0) && !self->job &&
          GetLastError() == ERROR_TIMEOUT) {
        TakeOffIdleList(self);
        --g_alive;
        ReleaseSRWLockExclusive(&g_lock);
        HMODULE module = self->module;
        delete self;
        // The reference taken for this thread goes with it, in the system's code: nothing of this module runs
        // after the call, so the module may be unmapped right here.
        FreeLibraryAndExitThread(module, 0);
      }
    }
    void (*job)(void*) = self->job;
    void* argument = self->argument;
    ReleaseSRWLockExclusive(&g_lock);
    job(argument);
    AcquireSRWLockExclusive(&g_lock);
    self->job = nullptr;
    self->next_idle = g_idle;
    g_idle = self;
  }
}

// A new thread that starts with `job`; false when the thread or the module reference cannot be had.
bool StartKeptThread(void (*job)(void*), void* argument) {
  KeptThread* thread = new (std::nothrow) KeptThread;
  if (!thread) return false;
  thread->job = job;
  thread->argument = argument;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&KeptThreadMain),
                          &thread->module)) {
    delete thread;
    return false;
  }
  HANDLE handle = CreateThread(nullptr, 0, &KeptThreadMain, thread, 0, nullptr);
  if (!handle) {
    FreeLibrary(thread->module);
    delete thread;
    return false;
  }
  CloseHandle(handle);
  return true;
}

}  // namespace

bool RunOnKeptThread(void (*job)(void*), void* argument) {
  AcquireSRWLockExclusive(&g_lock);
  if (KeptThread* idle = g_idle) {
    g_idle = idle->next_idle;
    idle->job = job;
    idle->argument = argument;
    WakeConditionVariable(&idle->wake);
    ReleaseSRWLockExclusive(&g_lock);
    return true;
  }
  if (g_alive >= kMostThreads) {
    ReleaseSRWLockExclusive(&g_lock);
    return false;
  }
  ++g_alive;
  ReleaseSRWLockExclusive(&g_lock);
  if (StartKeptThread(job, argument)) return true;
  AcquireSRWLockExclusive(&g_lock);
  --g_alive;
  ReleaseSRWLockExclusive(&g_lock);
  return false;
}

unsigned KeptThreadCount() {
  AcquireSRWLockShared(&g_lock);
  unsigned alive = g_alive;
  ReleaseSRWLockShared(&g_lock);
  return alive;
}

ScopedKeptThreadIdleForTesting::ScopedKeptThreadIdleForTesting(DWORD milliseconds)
    : saved_(g_idle_milliseconds.exchange(milliseconds)) {
  // Idle threads wake once, so that they wait the new time from now.
  AcquireSRWLockExclusive(&g_lock);
  for (KeptThread* t = g_idle; t; t = t->next_idle) WakeConditionVariable(&t->wake);
  ReleaseSRWLockExclusive(&g_lock);
}

ScopedKeptThreadIdleForTesting::~ScopedKeptThreadIdleForTesting() { g_idle_milliseconds.store(saved_); }

}  // namespace korvel
