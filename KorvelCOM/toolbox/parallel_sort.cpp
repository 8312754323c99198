#include "toolbox/parallel_sort.h"

#include <windows.h>

#include <atomic>
#include <exception>
#include <new>
#include <thread>

#include "toolbox/kept_threads.h"

namespace korvel {
namespace {

std::atomic<std::size_t> g_serial_limit{kSerialSortLimit};
// 0: ask the system. MinGW has no Concurrency Runtime; the hardware thread count stands for the
// scheduler's virtual processors.
std::atomic<unsigned> g_processors{0};

unsigned Processors() {
  unsigned forced = g_processors.load();
  return forced ? forced : std::thread::hardware_concurrency();
}

}  // namespace

unsigned SortThreadCount(std::size_t count) {
  unsigned processors = Processors();
  if (count <= g_serial_limit.load() || processors < 2) return 1;
  return count < processors ? static_cast<unsigned>(count) : processors;
}

ScopedSortSplitForTesting::ScopedSortSplitForTesting(std::size_t serial_limit, unsigned processors)
    : saved_limit_(g_serial_limit.exchange(serial_limit)), saved_processors_(g_processors.exchange(processors)) {}

ScopedSortSplitForTesting::~ScopedSortSplitForTesting() {
  g_serial_limit.store(saved_limit_);
  g_processors.store(saved_processors_);
}

// The members wait for each phase spinning for a fraction of a millisecond before they sleep: the calling
// thread hands phases out microseconds apart, while a sleep and a wake-up cost hundreds of microseconds
// under Wine. Measured on an idle machine, a phase handed to eight threads took 110 to 160 us after 4,000
// spins and 40 to 55 us after 40,000.
constexpr int kSpinsBeforeSleep = 40000;

// Shared by the calling thread and the members; the last of them to let go frees it, so that neither has to
// wait for the other to be done with it.
struct SortTeam::Shared {
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE start = CONDITION_VARIABLE_INIT;
  CONDITION_VARIABLE done = CONDITION_VARIABLE_INIT;
  const std::function<void(unsigned)>* task = nullptr;
  std::atomic<unsigned long long> phase{0};  // counts the phases handed out
  std::atomic<unsigned> running{0};          // members still busy with the current phase
  std::atomic<bool> stopping{false};
  std::atomic<unsigned> holders{1};          // the team and each member that has been given a thread
  std::exception_ptr failure;

  void Record(std::exception_ptr e) {
    AcquireSRWLockExclusive(&lock);
    if (!failure) failure = e;
    ReleaseSRWLockExclusive(&lock);
  }

  void LetGo() {
    if (holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  // Waits until `ready` holds: a short spin, then asleep on `signal`.
  template <class Ready>
  void WaitFor(CONDITION_VARIABLE& signal, Ready ready) {
    for (int spin = 0; spin < kSpinsBeforeSleep; ++spin) {
      if (ready()) return;
      YieldProcessor();
    }
    AcquireSRWLockExclusive(&lock);
    while (!ready()) SleepConditionVariableSRW(&signal, &lock, INFINITE, 0);
    ReleaseSRWLockExclusive(&lock);
  }

  void Serve(unsigned index) {
    unsigned long long seen = 0;
    for (;;) {
      WaitFor(start, [&] { return stopping.load(std::memory_order_acquire) || phase.load(std::memory_order_acquire) != seen; });
      if (stopping.load(std::memory_order_acquire)) return;
      seen = phase.load(std::memory_order_acquire);
      try {
        (*task)(index);
      } catch (...) {
        Record(std::current_exception());
      }
      if (running.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        AcquireSRWLockExclusive(&lock);
        WakeConditionVariable(&done);
        ReleaseSRWLockExclusive(&lock);
      }
    }
  }
};

namespace {

struct Membership {
  SortTeam::Shared* shared;
  unsigned index;
};

void ServeAsMember(void* argument) {
  Membership membership = *static_cast<Membership*>(argument);
  delete static_cast<Membership*>(argument);
  membership.shared->Serve(membership.index);
  membership.shared->LetGo();
}

}  // namespace

SortTeam::SortTeam(unsigned wanted) : shared_(new Shared) {
  for (unsigned t = 1; t < wanted; ++t) {
    Membership* membership = new (std::nothrow) Membership{shared_, t};
    if (!membership) break;
    shared_->holders.fetch_add(1, std::memory_order_relaxed);
    if (!RunOnKeptThread(&ServeAsMember, membership)) {  // no further thread to be had: a smaller team
      shared_->holders.fetch_sub(1, std::memory_order_relaxed);
      delete membership;
      break;
    }
    size_ = t + 1;
  }
}

SortTeam::~SortTeam() {
  AcquireSRWLockExclusive(&shared_->lock);
  shared_->stopping.store(true, std::memory_order_release);
  WakeAllConditionVariable(&shared_->start);
  ReleaseSRWLockExclusive(&shared_->lock);
  shared_->LetGo();
}

void SortTeam::Run(const std::function<void(unsigned)>& task) {
  AcquireSRWLockExclusive(&shared_->lock);
  shared_->task = &task;
  shared_->running.store(size_ - 1, std::memory_order_relaxed);
  shared_->failure = nullptr;
  shared_->phase.fetch_add(1, std::memory_order_release);
  WakeAllConditionVariable(&shared_->start);
  ReleaseSRWLockExclusive(&shared_->lock);
  try {
    task(0);
  } catch (...) {
    shared_->Record(std::current_exception());
  }
  shared_->WaitFor(shared_->done, [&] { return shared_->running.load(std::memory_order_acquire) == 0; });
  if (shared_->failure) std::rethrow_exception(shared_->failure);
}

}  // namespace korvel
