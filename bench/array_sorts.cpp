// ArraySortS and ArraySortV against a single-threaded std::stable_sort with the same comparator on the same
// data, and ArraySortV beside the comparator sort on all threads (the road every VARIANT array took before
// number keys). The number cases (1,000,000 doubles; a table of 1,000,000 rows by three number keys) run
// twice: on the machine as it is, then while eight busy processes of the benchmark's own compete for the
// processors; the key sort alone on one thread is timed too. 1,000,000 strings and 1,000,000 mixed VARIANTs
// (texts, empties and numbers of several types, which keep the comparator sort) run once. Each block
// prints the load average at its start.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "toolbox/number_key_sort.h"
#include "toolbox/parallel_sort.h"
#include "toolbox/sort_comparators.h"

using namespace korvel;
using namespace korvel::bench;

namespace {

const std::size_t kCount = 1000000;
const int kBusyProcesses = 8;
const char kBusyArgument[] = "--busy";

SAFEARRAY* Vector(VARTYPE vt, std::size_t n) {
  SAFEARRAYBOUND bound{static_cast<ULONG>(n), 0};
  return SafeArrayCreate(vt, 1, &bound);
}

// Best of `repeats` runs of `run`, which restores its input untimed and returns the time of the sort alone.
template <class Run>
double BestSort(int repeats, Run&& run) {
  double best = 1e300;
  for (int i = 0; i < repeats; ++i) best = std::min(best, run());
  return best;
}

// The machine's load average (Wine shows the Linux file system as drive Z:).
void PrintLoad(const char* when) {
  char text[128] = "unknown";
  if (FILE* f = std::fopen("Z:\\proc\\loadavg", "r")) {
    if (!std::fgets(text, sizeof text, f)) std::strcpy(text, "unknown\n");
    std::fclose(f);
  }
  std::printf("load average %s: %s", when, text);
}

// Eight copies of this program that only spin, ended by the destructor.
class BusyProcesses {
 public:
  BusyProcesses() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    for (int i = 0; i < kBusyProcesses; ++i) {
      std::wstring line = L"\"" + std::wstring(path) + L"\" --busy";
      STARTUPINFOW startup{};
      startup.cb = sizeof startup;
      PROCESS_INFORMATION info{};
      if (CreateProcessW(path, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        CloseHandle(info.hThread);
        processes_.push_back(info.hProcess);
      }
    }
    Sleep(1000);  // until they all spin
  }
  ~BusyProcesses() {
    for (HANDLE p : processes_) {
      TerminateProcess(p, 0);
      WaitForSingleObject(p, INFINITE);
      CloseHandle(p);
    }
  }
  std::size_t size() const { return processes_.size(); }

 private:
  std::vector<HANDLE> processes_;
};

int Spin() {
  for (volatile unsigned long long i = 0;; ++i) {
  }
}

// The server's sort of a VARIANT array against the same data sorted on a flat copy by a single-threaded
// std::stable_sort, by the comparator sort on all threads, and by the key sort alone on one thread.
struct VariantCase {
  const char* name;
  std::size_t height, width;
  LONG keys[3];
  const std::vector<VARIANT>* cells;
};

void MoveRowsOfCopy(std::vector<VARIANT>& work, const std::vector<VARIANT>& cells, std::size_t height,
                    std::size_t width, const std::vector<std::uint32_t>& rows) {
  for (std::size_t c = 0; c < width; ++c)
    for (std::size_t i = 0; i < height; ++i) work[c * height + i] = cells[c * height + rows[i]];
}

void RunVariantCase(IVBA* vba, const VariantCase& c, bool with_stable_sort, int repeats) {
  const std::size_t count = c.height * c.width;
  const bool table = c.width > 1;
  SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(c.height), 0}, {static_cast<ULONG>(c.width), 0}};
  VARIANT array;
  V_VT(&array) = VT_ARRAY | VT_VARIANT;
  V_ARRAY(&array) = SafeArrayCreate(VT_VARIANT, table ? 2 : 1, bounds);
  VARIANT* data = static_cast<VARIANT*>(V_ARRAY(&array)->pvData);
  const std::vector<VARIANT>& cells = *c.cells;
  TableRowOrder order{cells.data(), c.height, 0, {}, {false, false, false}};
  order.key_count = c.keys[1] ? (c.keys[2] ? 3 : 2) : 1;
  for (int k = 0; k < order.key_count; ++k) order.columns[k] = c.keys[k] ? c.keys[k] - 1 : 0;
  std::vector<VARIANT> work(count);
  std::vector<std::uint32_t> rows(c.height);

  auto server = [&] {
    std::memcpy(static_cast<void*>(data), cells.data(), count * sizeof(VARIANT));
    double start = Now();
    vba->ArraySortV(&array, c.keys[0], VARIANT_FALSE, c.keys[1], VARIANT_FALSE, c.keys[2], VARIANT_FALSE);
    return Now() - start;
  };
  auto comparator = [&] {
    double start = Now();
    if (table) {
      for (std::size_t r = 0; r < rows.size(); ++r) rows[r] = static_cast<std::uint32_t>(r);
      ParallelSort(rows.data(), rows.size(), order);
      MoveRowsOfCopy(work, cells, c.height, c.width, rows);
    } else {
      std::memcpy(static_cast<void*>(work.data()), cells.data(), count * sizeof(VARIANT));
      start = Now();
      ParallelSort(work.data(), count, VariantLess);
    }
    return Now() - start;
  };
  auto stable = [&] {
    double start = Now();
    if (table) {
      for (std::size_t r = 0; r < rows.size(); ++r) rows[r] = static_cast<std::uint32_t>(r);
      std::stable_sort(rows.begin(), rows.end(), order);
      MoveRowsOfCopy(work, cells, c.height, c.width, rows);
    } else {
      std::memcpy(static_cast<void*>(work.data()), cells.data(), count * sizeof(VARIANT));
      start = Now();
      std::stable_sort(work.begin(), work.end(), VariantLess);
    }
    return Now() - start;
  };
  auto key_sort_one_thread = [&] {
    ScopedSortSplitForTesting one_thread(kSerialSortLimit, 1);
    std::memcpy(static_cast<void*>(work.data()), cells.data(), count * sizeof(VARIANT));
    bool descending[3] = {false, false, false};
    double start = Now();
    SortRowsByNumberKeys(work.data(), c.height, c.width, order.key_count, order.columns, descending);
    return Now() - start;
  };

  // In turn, so that a change in the machine's load reaches each alike.
  double t_server = 1e300, t_comparator = 1e300, t_stable = 1e300, t_one = 1e300;
  for (int i = 0; i < repeats; ++i) {
    t_server = std::min(t_server, server());
    t_comparator = std::min(t_comparator, comparator());
    if (with_stable_sort && i < 2) t_stable = std::min(t_stable, stable());
  }
  bool same = std::memcmp(work.data(), data, count * sizeof(VARIANT)) == 0;
  if (!with_stable_sort) {
    std::printf("%s (best of %d, in turn): ArraySortV against the comparator sort on all threads%s\n", c.name,
                repeats, same ? "" : " (ORDER DIFFERS)");
    PrintRow("  time", "comparator", t_comparator, "ArraySortV", t_server);
    std::printf("  speed-up %.2f\n", t_comparator / t_server);
  } else {
    for (int i = 0; i < 2; ++i) t_one = std::min(t_one, key_sort_one_thread());
    same = same && std::memcmp(work.data(), data, count * sizeof(VARIANT)) == 0;
    std::printf("%s (best of %d, in turn)%s\n", c.name, repeats, same ? "" : " (ORDER DIFFERS)");
    PrintRow("  against one thread's std::stable_sort", "stable_sort", t_stable, "ArraySortV", t_server);
    std::printf("  speed-up %.2f\n", t_stable / t_server);
    PrintRow("  against the comparator sort on all threads", "comparator", t_comparator, "ArraySortV", t_server);
    std::printf("  speed-up %.2f\n", t_comparator / t_server);
    PrintRow("  the key sort alone on one thread", "stable_sort", t_stable, "key sort", t_one);
    std::printf("  speed-up %.2f\n", t_stable / t_one);
  }
  std::memset(static_cast<void*>(data), 0, count * sizeof(VARIANT));  // the caller frees the cells once
  VariantClear(&array);
}

void RunStrings(IVBA* vba, std::mt19937_64& random) {
  // Strings of 8 to 16 random letters.
  std::vector<BSTR> strings(kCount);
  for (BSTR& s : strings) {
    wchar_t text[17];
    std::size_t length = 8 + random() % 9;
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<wchar_t>(L'A' + random() % 58);
    s = SysAllocStringLen(text, static_cast<UINT>(length));
  }
  VARIANT string_array;
  V_VT(&string_array) = VT_ARRAY | VT_BSTR;
  V_ARRAY(&string_array) = Vector(VT_BSTR, kCount);
  BSTR* string_data = static_cast<BSTR*>(V_ARRAY(&string_array)->pvData);
  double server_strings = BestSort(3, [&] {
    std::memcpy(string_data, strings.data(), kCount * sizeof(BSTR));
    double start = Now();
    vba->ArraySortS(&string_array, VARIANT_FALSE, 0, 0, 0, 0, VARIANT_FALSE, VARIANT_FALSE, nullptr);
    return Now() - start;
  });
  bool strings_sorted = std::is_sorted(string_data, string_data + kCount, BstrLess);
  std::vector<BSTR> work(kCount);
  double stable_strings = BestSort(3, [&] {
    work = strings;
    double start = Now();
    std::stable_sort(work.begin(), work.end(), BstrLess);
    return Now() - start;
  });
  std::printf("1,000,000 random strings: ArraySortS against std::stable_sort(BstrLess)%s\n",
              strings_sorted ? "" : " (NOT SORTED)");
  PrintRow("  time", "stable_sort", stable_strings, "ArraySortS", server_strings);
  std::printf("  speed-up %.2f\n", stable_strings / server_strings);
  std::memset(string_data, 0, kCount * sizeof(BSTR));  // the strings are freed once, below
  VariantClear(&string_array);
  for (BSTR s : strings) SysFreeString(s);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], kBusyArgument) == 0) return Spin();
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  HMODULE server = LoadServer();
  ComPtr<IVBA> vba = Create<IVBA>(server, CLSID_VBA);
  if (!vba) {
    std::printf("cannot create VBA from %ls\n", ServerDllPath().c_str());
    return 1;
  }
  std::printf("%zu elements, %u hardware threads\n", kCount, std::thread::hardware_concurrency());
  std::mt19937_64 random(2024);
  PrintLoad("before the strings");
  RunStrings(vba.get(), random);

  std::uniform_real_distribution<double> uniform(-1e6, 1e6);
  std::vector<VARIANT> doubles(kCount);
  for (VARIANT& v : doubles) {
    VariantInit(&v);
    V_VT(&v) = VT_R8;
    V_R8(&v) = uniform(random);
  }
  // Three number keys and a fourth column that only moves: a date with 2,000 distinct values, a Long with
  // 100 and a double, so that each key decides some rows; the row number last.
  const std::size_t table_width = 4;
  std::vector<VARIANT> table(kCount * table_width);
  for (std::size_t r = 0; r < kCount; ++r) {
    VARIANT* row = &table[r];
    for (std::size_t c = 0; c < table_width; ++c) VariantInit(&row[c * kCount]);
    V_VT(&row[0]) = VT_DATE;
    V_DATE(&row[0]) = 40000 + static_cast<double>(random() % 2000);
    V_VT(&row[kCount]) = VT_I4;
    V_I4(&row[kCount]) = static_cast<LONG>(random() % 100);
    V_VT(&row[2 * kCount]) = VT_R8;
    V_R8(&row[2 * kCount]) = uniform(random);
    V_VT(&row[3 * kCount]) = VT_I4;
    V_I4(&row[3 * kCount]) = static_cast<LONG>(r);
  }
  const VariantCase number_cases[] = {
      {"1,000,000 random doubles in VARIANTs", kCount, 1, {0, 0, 0}, &doubles},
      {"a table of 1,000,000 rows by three number keys (date, Long, double)", kCount, table_width, {1, 2, 3}, &table},
  };
  PrintLoad("before the number sorts");
  for (const VariantCase& c : number_cases) RunVariantCase(vba.get(), c, true, 5);
  {
    BusyProcesses busy;
    std::printf("-- the same while %zu busy processes of this benchmark run\n", busy.size());
    PrintLoad("with them (the one-minute figure lags)");
    for (const VariantCase& c : number_cases) RunVariantCase(vba.get(), c, true, 5);
    PrintLoad("at the end of the busy block");
  }
  Sleep(1000);

  // Mixed VARIANTs: a worksheet column of numbers, dates, Booleans, texts and empty cells.
  std::vector<VARIANT> mixed(kCount);
  std::vector<BSTR> mixed_texts;
  for (VARIANT& v : mixed) {
    VariantInit(&v);
    switch (random() % 8) {
      case 0:
        V_VT(&v) = VT_BSTR;
        V_BSTR(&v) = SysAllocString(random() % 2 ? L"north" : L"South");
        mixed_texts.push_back(V_BSTR(&v));
        break;
      case 1: break;  // empty
      case 2: V_VT(&v) = VT_I4; V_I4(&v) = static_cast<LONG>(random() % 100000); break;
      case 3: V_VT(&v) = VT_DATE; V_DATE(&v) = 40000 + static_cast<double>(random() % 8000); break;
      case 4: V_VT(&v) = VT_BOOL; V_BOOL(&v) = random() % 2 ? VARIANT_TRUE : VARIANT_FALSE; break;
      default: V_VT(&v) = VT_R8; V_R8(&v) = uniform(random); break;
    }
  }
  PrintLoad("before the mixed VARIANTs");
  RunVariantCase(vba.get(), {"1,000,000 mixed VARIANTs", kCount, 1, {0, 0, 0}, &mixed}, false, 5);
  for (BSTR s : mixed_texts) SysFreeString(s);
  return 0;
}
