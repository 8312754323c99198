// The shipped add-in loaded, opened, removed and unloaded many times in one process, as a host that opens and
// removes it does: a cycle must leave nothing of the add-in behind, neither thread-storage indexes of its
// static runtime, nor handles, nor private memory, nor a sink that the host still calls. When the host
// refuses the removal's Unadvise it still holds the sink: the module then stays loaded, whole, until a later
// open takes the advise back, and is unloaded at the first unload after that.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "host.h"

namespace {

using namespace korvel::standin;

std::wstring ShippedPath() {
  std::wstring out = L"Z:" + std::wstring(KORVEL_XLL);
  for (wchar_t& c : out)
    if (c == L'/') c = L'\\';
  return out;
}

int FreeTlsSlots() {
  std::vector<DWORD> taken;
  for (DWORD index; (index = TlsAlloc()) != TLS_OUT_OF_INDEXES;) taken.push_back(index);
  for (DWORD index : taken) TlsFree(index);
  return static_cast<int>(taken.size());
}

// Open handles of the process, found by asking after every handle value in turn (Wine's handle count is
// not kept).
int OpenHandles() {
  int n = 0;
  for (ULONG_PTR value = 4; value < 0x20000; value += 4) {
    DWORD flags = 0;
    n += GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) ? 1 : 0;
  }
  return n;
}

// Committed private memory of the process, summed over its regions (Wine's own process counters do not
// follow the heap).
size_t PrivateBytes() {
  size_t total = 0;
  MEMORY_BASIC_INFORMATION region{};
  const char* at = nullptr;
  while (VirtualQuery(at, &region, sizeof region) == sizeof region) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
    const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    if (next <= at) break;
    at = next;
  }
  return total;
}

struct Snapshot {
  size_t private_bytes;
  int handles;
  int free_tls;
};
Snapshot Take() { return {PrivateBytes(), OpenHandles(), FreeTlsSlots()}; }

// The host's records of calls, registrations, boxes and shell runs, which would otherwise grow with the
// cycles; its object model stays.
void ClearRecords(Host& host) {
  host.api().Reset();
  host.ui().Reset();
  host.model().ClearInvokes();
}

TEST(ShippedAddInCycles, TwoThousandOpenRemoveUnloadCyclesLeaveNothingBehind) {
  constexpr int kCycles = 2000;
  constexpr int kSettled = 200;  // the host's own records and the heaps have found their size by then
  constexpr size_t kMaxGrowth = 1u << 20;
  // One host for all cycles, as a host process that opens and removes the add-in keeps its Application.
  Host& host = Host::Get();
  host.Reset(HostStart::kOneWorkbook);
  // The host keeps the memory of every object it released, to catch late calls: here that would be the
  // growth measured.
  struct FreeReleased {
    FreeReleased() { HostObject::set_free_released(true); }
    ~FreeReleased() { HostObject::set_free_released(false); }
  } free_released;
  ApplicationEvents& events = *host.model().events();
  const LONG app_refs = host.application()->refs();
  Snapshot settled{};
  int refused_before = 0;  // Unadvise calls the host refused in the cycle before
  DWORD cookie_before = 0;
  for (int cycle = 1; cycle <= kCycles; ++cycle) {
    SCOPED_TRACE(cycle);
    ClearRecords(host);
    ASSERT_EQ(GetModuleHandleW(ShippedPath().c_str()) != nullptr, refused_before > 0)
        << "the module must stay loaded exactly while the host holds its sink";
    ASSERT_NE(host.LoadAddIn(ShippedPath()), nullptr) << "error " << GetLastError();
    auto open = host.Export<int(__stdcall*)()>("xlAutoOpen");
    auto remove = host.Export<int(__stdcall*)()>("xlAutoRemove");
    ASSERT_TRUE(open && remove);
    ASSERT_EQ(open(), 1);
    ASSERT_EQ(host.api().registrations().size(), 51u);
    ASSERT_EQ(events.advised().size(), 1u);
    // A second refusal is the open's: the old advise is the connection again.
    ASSERT_EQ(events.advised()[0].cookie == cookie_before, refused_before == 2);
    cookie_before = events.advised()[0].cookie;
    // The removal's Unadvise refused in every tenth cycle, and in every fiftieth the next one too.
    const int refused = cycle % 50 == 25 ? 2 : cycle % 10 == 5 ? 1 : 0;
    if (refused) events.Fail(ApplicationEvents::Step::kUnadvise, E_FAIL, refused);
    remove();
    ASSERT_EQ(events.advised().size(), refused ? 1u : 0u);
    host.UnloadAddIn();
    ASSERT_EQ(GetModuleHandleW(ShippedPath().c_str()) != nullptr, refused > 0)
        << "loaded while the host holds the sink, unloaded once it holds none";
    ASSERT_EQ(events.advised().size(), refused ? 1u : 0u);
    if (!refused) ASSERT_EQ(host.application()->refs(), app_refs);
    refused_before = refused;
    if (cycle == kSettled) settled = Take();
  }
  ASSERT_EQ(GetModuleHandleW(ShippedPath().c_str()), nullptr) << "the refusals stopped: the module goes";
  ASSERT_TRUE(events.advised().empty());
  const Snapshot end = Take();
  EXPECT_LE(end.private_bytes, settled.private_bytes + kMaxGrowth)
      << "private memory grew by " << (end.private_bytes - settled.private_bytes) << " bytes in "
      << kCycles - kSettled << " cycles";
  EXPECT_EQ(end.handles, settled.handles);
  EXPECT_EQ(end.free_tls, settled.free_tls);
}

}  // namespace
