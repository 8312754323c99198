// Threads kept between sorts. Starting a thread costs about a millisecond under Wine, and 7 to 20 ms on a
// busy machine, which a sort of a million numbers (some milliseconds on eight threads) cannot afford at each
// call. So the first sort that wants threads starts them, and they wait for the next job afterwards. None
// starts at load. Each holds a reference to the module that contains this code, so the module stays mapped
// while one runs, and a thread left without a job for the idle time leaves through
// FreeLibraryAndExitThread: no thread runs this module's code once the last reference has gone.
#pragma once

#include <windows.h>

namespace korvel {

// Runs job(argument) once on a kept thread: an idle one, or a new one when none is idle. Returns false, with
// the job not run, when no thread can be had (the caller then does without it).
bool RunOnKeptThread(void (*job)(void*), void* argument);

// Kept threads alive now, busy or idle.
unsigned KeptThreadCount();

// Test seam: how long a kept thread waits for a job before it leaves (the real value is restored when the
// seam goes out of scope). Not for concurrent use.
class ScopedKeptThreadIdleForTesting {
 public:
  explicit ScopedKeptThreadIdleForTesting(DWORD milliseconds);
  ~ScopedKeptThreadIdleForTesting();
  ScopedKeptThreadIdleForTesting(const ScopedKeptThreadIdleForTesting&) = delete;
  ScopedKeptThreadIdleForTesting& operator=(const ScopedKeptThreadIdleForTesting&) = delete;

 private:
  DWORD saved_;
};

}  // namespace korvel
