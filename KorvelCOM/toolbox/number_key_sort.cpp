#include "toolbox/number_key_sort.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <cmath>
#include <new>
#include <type_traits>
#include <vector>

#include "toolbox/parallel_sort.h"

namespace korvel {
namespace {

enum class KeyKind { kNone, kDouble, kInteger, kCurrency };

constexpr std::int64_t kExactInDouble = std::int64_t{1} << 53;
constexpr std::int64_t kCurrencyUnitLimit = std::int64_t{1} << 49;
constexpr std::int64_t kCurrencyScale = 10000;
constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;

// The key sort spreads over the sort's threads only for kKeyWorkShare times as many rows as the comparator
// sort does (above 65,536 with the usual limit). Waking the kept threads and handing them the sort's six
// phases costs about 1.5 ms, as much as the whole key sort of 40,000 rows on one thread; measured on an idle
// machine, eight threads overtook one between 32,768 and 65,536 rows, and on a busy one near 131,072.
constexpr std::size_t kKeyWorkShare = 32;

// Cells of each key column read serially before any thread starts: a column of strings or mixed values is
// then refused at the cost of a few cells, and the comparator sort starts as soon as it would have.
constexpr std::size_t kFirstLook = 256;

// The integer value of a cell of an integer type (a Boolean is -1 or 0 to VarCmp, or whatever short it holds).
bool IntegerOf(const VARIANT& v, std::int64_t& out) {
  switch (V_VT(&v)) {
    case VT_UI1: out = V_UI1(&v); return true;
    case VT_I2: out = V_I2(&v); return true;
    case VT_I4: out = V_I4(&v); return true;
    case VT_BOOL: out = V_BOOL(&v); return true;
    case VT_I8: out = V_I8(&v); return true;
    default: return false;
  }
}

// A float exactly: the store through a volatile rounds even where the 32-bit build keeps doubles in x87
// registers with excess precision.
bool FloatExact(double d) {
  volatile float f = static_cast<float>(d);
  return static_cast<double>(f) == d;
}

// The value of every cell starts after its type word and three reserved words, in both builds.
constexpr std::size_t kValueOffset = 8;

// Whether a cell is of `type` (set by the first cell) and holds nothing but its value: every byte other
// than the type word and the value is zero, and a floating value is not -0. Such cells are equal exactly
// when their keys are, so a list of them can be written back from its sorted keys.
bool PlainCell(const VARIANT& v, VARTYPE& type) {
  const VARTYPE vt = V_VT(&v);
  if (type == VT_EMPTY) type = vt;
  else if (vt != type) return false;
  std::size_t value_size;
  switch (vt) {
    case VT_UI1: value_size = 1; break;
    case VT_I2:
    case VT_BOOL: value_size = 2; break;
    case VT_I4: value_size = 4; break;
    case VT_R4:
      if (V_R4(&v) == 0 && std::signbit(V_R4(&v))) return false;
      value_size = 4;
      break;
    case VT_R8:
    case VT_DATE:
      if (V_R8(&v) == 0 && std::signbit(V_R8(&v))) return false;
      value_size = 8;
      break;
    case VT_I8:
    case VT_CY: value_size = 8; break;
    default: return false;
  }
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&v);
  for (std::size_t k = sizeof(VARTYPE); k < kValueOffset; ++k)
    if (bytes[k]) return false;
  for (std::size_t k = kValueOffset + value_size; k < sizeof(VARIANT); ++k)
    if (bytes[k]) return false;
  return true;
}

// What a scan learns of the cells of one key column.
struct Census {
  bool as_double = true;    // every cell ranks by its value as a double
  bool as_integer = true;   // every cell is of an integer type
  bool as_currency = true;  // every cell is currency or an integer, all within the currency limit
  bool single = false;      // some cell is a Single
  bool float_exact = true;  // every value read as a double is a float exactly
  bool currency = false;    // some cell is currency
  bool plain = true;        // every cell is a plain cell of `type`
  VARTYPE type = VT_EMPTY;  // the type of the cells while they share one; VT_EMPTY before the first

  bool Hopeless() const { return !as_double && !as_integer && !as_currency; }

  void Add(const VARIANT& v) {
    std::int64_t i;
    double d;
    if (plain) plain = PlainCell(v, type);
    if (IntegerOf(v, i)) {
      if (i > kExactInDouble || i < -kExactInDouble) {
        as_double = false;
      } else if (float_exact && !FloatExact(static_cast<double>(i))) {
        float_exact = false;
      }
      if (i > kCurrencyUnitLimit / kCurrencyScale || i < -kCurrencyUnitLimit / kCurrencyScale) as_currency = false;
      return;
    }
    as_integer = false;
    switch (V_VT(&v)) {
      case VT_CY: {
        std::int64_t units = V_CY(&v).int64;
        as_double = false;
        currency = true;
        if (units > kCurrencyUnitLimit || units < -kCurrencyUnitLimit) as_currency = false;
        return;
      }
      case VT_R8: d = V_R8(&v); break;
      case VT_DATE: d = V_DATE(&v); break;
      case VT_R4:
        d = V_R4(&v);
        single = true;
        break;
      default:
        as_double = as_currency = false;
        return;
    }
    as_currency = false;
    if (d != d) as_double = false;
    else if (float_exact && !FloatExact(d)) float_exact = false;
  }

  void Merge(const Census& o) {
    as_double = as_double && o.as_double;
    as_integer = as_integer && o.as_integer;
    as_currency = as_currency && o.as_currency;
    single = single || o.single;
    float_exact = float_exact && o.float_exact;
    currency = currency || o.currency;
    plain = plain && o.plain;
    if (type == VT_EMPTY) type = o.type;
    else if (o.type != VT_EMPTY && o.type != type) plain = false;
  }

  KeyKind Kind() const {
    if (as_double && (!single || float_exact)) return KeyKind::kDouble;
    if (as_currency && currency) return KeyKind::kCurrency;
    if (as_integer) return KeyKind::kInteger;
    return KeyKind::kNone;
  }
};

// Unsigned order of the bits equals the numeric order of non-NaN doubles; -0 and +0 become one key.
std::uint64_t DoubleKey(double d) {
  if (d == 0) d = 0.0;
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return (bits & kSignBit) ? ~bits : bits | kSignBit;
}

std::uint64_t IntegerKey(std::int64_t i) { return static_cast<std::uint64_t>(i) ^ kSignBit; }

// The key of a cell that the census of its column accepted for `kind`.
std::uint64_t KeyOf(const VARIANT& v, KeyKind kind) {
  std::int64_t i = 0;
  switch (kind) {
    case KeyKind::kInteger:
      IntegerOf(v, i);
      return IntegerKey(i);
    case KeyKind::kCurrency:
      if (V_VT(&v) == VT_CY) return IntegerKey(V_CY(&v).int64);
      IntegerOf(v, i);
      return IntegerKey(i * kCurrencyScale);
    default:
      break;
  }
  switch (V_VT(&v)) {
    case VT_R8: return DoubleKey(V_R8(&v));
    case VT_DATE: return DoubleKey(V_DATE(&v));
    case VT_R4: return DoubleKey(V_R4(&v));
    default:
      IntegerOf(v, i);
      return DoubleKey(static_cast<double>(i));
  }
}

// 12 bytes: the two pair buffers of a sort take what the comparator sort's VARIANT work buffer takes in the
// 64-bit build.
#pragma pack(push, 4)
struct KeyedRow {
  std::uint64_t key;
  std::uint32_t row;
};
#pragma pack(pop)

// Six passes of 11 bits: fewer passes over the pairs than bytes would take, with bucket counts that stay
// in the cache.
constexpr int kDigitBits = 11;
constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
constexpr int kDigits = (64 + kDigitBits - 1) / kDigitBits;
using Counts = std::array<std::size_t, kBuckets>;

std::size_t SliceBegin(std::size_t n, unsigned t, unsigned threads) { return n * t / threads; }

// Hands a phase to the team through a wrapper of one reference, which the standard function type keeps
// without allocating: once the cells are being rewritten, no phase may fail to start.
template <class Task>
void RunTeam(SortTeam& team, const Task& task) {
  team.Run([&task](unsigned t) { task(t); });
}

using DigitCounts = std::array<Counts, kDigits>;

void CountDigits(std::uint64_t key, DigitCounts& counts) {
  for (int d = 0; d < kDigits; ++d) ++counts[d][(key >> (d * kDigitBits)) & (kBuckets - 1)];
}

// A stable least-significant-digit radix sort of pairs[0, n) by key, through `spare`; the result ends in
// `pairs` (the two pointers may have been swapped), or, when `rows` is given, only its row numbers end in
// `rows`. `all` holds each slice's counts of every digit; digits that every key shares are skipped.
std::uint64_t KeyOfItem(const KeyedRow& pair) { return pair.key; }
std::uint64_t KeyOfItem(std::uint64_t key) { return key; }

template <class Item>
void RadixSort(Item*& pairs, Item*& spare, std::size_t n, const std::vector<DigitCounts>& all,
               std::vector<Counts>& offsets, std::uint32_t* rows, SortTeam& team) {
  const unsigned threads = team.size();
  // Allocates nothing: a list of plain cells is already being overwritten.
  std::array<int, kDigits> digit_list;
  std::size_t digit_count = 0;
  for (int d = 0; d < kDigits; ++d) {
    bool shared = false;
    for (std::size_t b = 0; b < kBuckets && !shared; ++b) {
      std::size_t total = 0;
      for (unsigned t = 0; t < threads; ++t) total += all[t][d][b];
      shared = total == n;
    }
    if (!shared) digit_list[digit_count++] = d;
  }
  if constexpr (std::is_same<Item, KeyedRow>::value) {
    if (digit_count == 0 && rows) {
      RunTeam(team, [&](unsigned t) {
        for (std::size_t i = SliceBegin(n, t, threads), end = SliceBegin(n, t + 1, threads); i < end; ++i)
          rows[i] = pairs[i].row;
      });
    }
  }
  bool first_pass = true;
  for (std::size_t p = 0; p < digit_count; ++p) {
    const int d = digit_list[p];
    const int shift = d * kDigitBits;
    const bool last_pass = p + 1 == digit_count;
    // Each slice's share of each bucket, for this pass's order of the pairs: the counts made with the keys
    // serve while the pairs are still in that order.
    if (first_pass) {
      for (unsigned t = 0; t < threads; ++t) offsets[t] = all[t][d];
    } else {
      RunTeam(team, [&](unsigned t) {
        Counts& mine = offsets[t];
        mine.fill(0);
        for (std::size_t i = SliceBegin(n, t, threads), end = SliceBegin(n, t + 1, threads); i < end; ++i)
          ++mine[(KeyOfItem(pairs[i]) >> shift) & (kBuckets - 1)];
      });
    }
    first_pass = false;
    std::size_t running = 0;
    for (std::size_t b = 0; b < kBuckets; ++b) {
      for (unsigned t = 0; t < threads; ++t) {
        std::size_t count = offsets[t][b];
        offsets[t][b] = running;
        running += count;
      }
    }
    const Item* src = pairs;
    Item* dst = spare;
    RunTeam(team, [&](unsigned t) {
      Counts& next = offsets[t];
      const std::size_t begin = SliceBegin(n, t, threads), end = SliceBegin(n, t + 1, threads);
      if constexpr (std::is_same<Item, KeyedRow>::value) {
        if (last_pass && rows) {
          for (std::size_t i = begin; i < end; ++i) rows[next[(src[i].key >> shift) & (kBuckets - 1)]++] = src[i].row;
          return;
        }
      }
      for (std::size_t i = begin; i < end; ++i) dst[next[(KeyOfItem(src[i]) >> shift) & (kBuckets - 1)]++] = src[i];
    });
    if (!(last_pass && rows)) std::swap(pairs, spare);
  }
}

// One split of the items by the top bits of their keys into one range of consecutive keys per thread, after
// which each thread sorts its own range alone: four hand-overs in all, where a radix sort spread over the
// threads needs two for each digit. Handing a phase to the team costs tens of microseconds when the
// processors are idle and far more when they are busy, and a range of a few hundred thousand keys stays in
// the caches. The split looks at the kSplitBits bits below the bits that all keys share; when its ranges
// come out uneven (many equal keys, or keys crowded into few buckets) the caller sorts across the team.
constexpr int kSplitBits = 12;
constexpr std::size_t kSplitBuckets = std::size_t{1} << kSplitBits;
// Ranges of one split: the team's size, which the kept threads bound.
constexpr unsigned kMostRanges = 64;

struct KeySpan {
  std::uint64_t low = ~std::uint64_t{0};
  std::uint64_t high = 0;
  void Add(std::uint64_t key) {
    low = std::min(low, key);
    high = std::max(high, key);
  }
};

class TopBitsSplit {
 public:
  explicit TopBitsSplit(unsigned threads)
      : threads_(threads), spans_(threads), counts_(threads), range_of_bucket_(kSplitBuckets),
        range_begin_(threads + 1), offsets_(threads, std::vector<std::size_t>(threads)) {}

  // Each thread's span of the keys, stored once at the end of its slice.
  void SetSpan(unsigned t, const KeySpan& span) { spans_[t] = span; }

  // After every span is known: counts the buckets of each slice of `items` (one phase) and cuts them into
  // ranges. Returns false when some range would be more than twice its share.
  template <class Item>
  bool Plan(const Item* items, std::size_t n, SortTeam& team) {
    KeySpan all;
    for (const KeySpan& part : spans_) {
      all.low = std::min(all.low, part.low);
      all.high = std::max(all.high, part.high);
    }
    const std::uint64_t differ = all.low ^ all.high;
    if (differ == 0 || threads_ > kMostRanges) return false;
    int top = 63;
    while (!(differ >> top)) --top;  // the highest bit in which some keys differ
    shift_ = top + 1 > kSplitBits ? top + 1 - kSplitBits : 0;
    RunTeam(team, [&](unsigned t) {
      std::vector<std::size_t>& mine = counts_[t];
      mine.assign(kSplitBuckets, 0);
      for (std::size_t i = SliceBegin(n, t, threads_), end = SliceBegin(n, t + 1, threads_); i < end; ++i)
        ++mine[Bucket(KeyOfItem(items[i]))];
    });
    std::size_t done = 0;
    unsigned range = 0;
    range_begin_[0] = 0;
    for (std::size_t b = 0; b < kSplitBuckets; ++b) {
      range_of_bucket_[b] = static_cast<std::uint16_t>(range);
      for (unsigned t = 0; t < threads_; ++t) done += counts_[t][b];
      if (range + 1 < threads_ && done >= SliceBegin(n, range + 1, threads_)) range_begin_[++range] = done;
    }
    while (range < threads_) range_begin_[++range] = n;
    for (unsigned r = 0; r < threads_; ++r)
      if (range_begin_[r + 1] - range_begin_[r] > 2 * (n / threads_ + 1)) return false;
    // Where each slice's share of each range goes: the slices in their order keep the items' order.
    for (unsigned t = 0; t < threads_; ++t) {
      std::vector<std::size_t>& share = offsets_[t];
      std::fill(share.begin(), share.end(), 0);
      for (std::size_t b = 0; b < kSplitBuckets; ++b) share[range_of_bucket_[b]] += counts_[t][b];
    }
    for (unsigned r = 0; r < threads_; ++r) {
      std::size_t at = range_begin_[r];
      for (unsigned t = 0; t < threads_; ++t) {
        const std::size_t share = offsets_[t][r];
        offsets_[t][r] = at;
        at += share;
      }
    }
    return true;
  }

  // Moves each item of `from` to its range in `to`, stably (one phase).
  template <class Item>
  void Scatter(const Item* from, Item* to, std::size_t n, SortTeam& team) {
    RunTeam(team, [&](unsigned t) {
      // A copy of the thread's own: the vectors of all threads may share cache lines.
      std::array<std::size_t, kMostRanges> next;
      std::copy(offsets_[t].begin(), offsets_[t].end(), next.begin());
      for (std::size_t i = SliceBegin(n, t, threads_), end = SliceBegin(n, t + 1, threads_); i < end; ++i)
        to[next[range_of_bucket_[Bucket(KeyOfItem(from[i]))]]++] = from[i];
    });
  }

  std::size_t begin(unsigned r) const { return range_begin_[r]; }
  std::size_t end(unsigned r) const { return range_begin_[r + 1]; }

 private:
  std::size_t Bucket(std::uint64_t key) const { return (key >> shift_) & (kSplitBuckets - 1); }

  unsigned threads_;
  int shift_ = 0;
  std::vector<KeySpan> spans_;
  std::vector<std::vector<std::size_t>> counts_;
  std::vector<std::uint16_t> range_of_bucket_;
  std::vector<std::size_t> range_begin_;
  std::vector<std::vector<std::size_t>> offsets_;
};

// What each thread needs to sort its range alone, taken before any cell is overwritten: no step after that
// may fail.
struct SoloSorts {
  std::vector<std::unique_ptr<SortTeam>> teams;
  std::vector<std::vector<DigitCounts>> counts;
  std::vector<std::vector<Counts>> offsets;
  explicit SoloSorts(unsigned threads) : counts(threads, std::vector<DigitCounts>(1)), offsets(threads, std::vector<Counts>(1)) {
    for (unsigned t = 0; t < threads; ++t) teams.push_back(std::make_unique<SortTeam>(1));
  }
};

template <class Item>
void CountRange(const Item* items, std::size_t n, DigitCounts& counts) {
  for (Counts& c : counts) c.fill(0);
  for (std::size_t i = 0; i < n; ++i) CountDigits(KeyOfItem(items[i]), counts);
}

struct KeyColumn {
  const VARIANT* cells;
  KeyKind kind;
  bool descending;
};

// The kinds of the key columns, or false when some column has none.
bool ReadKinds(const VARIANT* cells, std::size_t height, int key_count, const std::size_t columns[3],
               SortTeam* team, KeyKind kinds[3], VARTYPE* plain_type) {
  for (int k = 0; k < key_count; ++k) {
    const VARIANT* column = cells + columns[k] * height;
    Census census;
    if (!team) {
      for (std::size_t r = 0; r < height && !census.Hopeless(); ++r) census.Add(column[r]);
    } else {
      const unsigned threads = team->size();
      std::vector<Census> parts(threads);
      std::atomic<bool> hopeless{false};
      RunTeam(*team, [&](unsigned t) {
        // On the thread's own stack: neighbouring entries of `parts` share a cache line.
        Census mine;
        for (std::size_t r = SliceBegin(height, t, threads), end = SliceBegin(height, t + 1, threads); r < end; ++r) {
          mine.Add(column[r]);
          if ((r & 1023) == 0 && (mine.Hopeless() || hopeless.load(std::memory_order_relaxed))) break;
        }
        if (mine.Hopeless()) hopeless.store(true, std::memory_order_relaxed);
        parts[t] = mine;
      });
      for (const Census& part : parts) census.Merge(part);
    }
    kinds[k] = census.Kind();
    if (kinds[k] == KeyKind::kNone) return false;
    if (k == 0) *plain_type = census.plain ? census.type : VT_EMPTY;
  }
  return true;
}

bool FirstLookPasses(const VARIANT* cells, std::size_t height, int key_count, const std::size_t columns[3]) {
  for (int k = 0; k < key_count; ++k) {
    Census census;
    const VARIANT* column = cells + columns[k] * height;
    for (std::size_t r = 0; r < std::min(height, kFirstLook); ++r) census.Add(column[r]);
    if (census.Kind() == KeyKind::kNone) return false;
  }
  return true;
}

// Row i of the block takes the row that was at order[i]: each column is gathered into `spare` (room for
// one column of VARIANTs) and copied back.
void MoveRowsOnce(VARIANT* cells, std::size_t height, std::size_t width, const std::uint32_t* order,
                  VARIANT* spare, SortTeam& team) {
  const unsigned threads = team.size();
  for (std::size_t c = 0; c < width; ++c) {
    VARIANT* column = cells + c * height;
    RunTeam(team, [&](unsigned t) {
      for (std::size_t i = SliceBegin(height, t, threads), end = SliceBegin(height, t + 1, threads); i < end; ++i)
        spare[i] = column[order[i]];
    });
    RunTeam(team, [&](unsigned t) {
      std::size_t lo = SliceBegin(height, t, threads), hi = SliceBegin(height, t + 1, threads);
      std::memcpy(static_cast<void*>(column + lo), spare + lo, (hi - lo) * sizeof(VARIANT));
    });
  }
}

// The cell whose key (as KeyOf gives it) is `key`, for a plain cell of `type`.
VARIANT PlainCellOfKey(std::uint64_t key, VARTYPE type, KeyKind kind) {
  VARIANT v;
  std::memset(&v, 0, sizeof v);
  V_VT(&v) = type;
  if (kind == KeyKind::kDouble) {
    std::uint64_t bits = (key & kSignBit) ? key & ~kSignBit : ~key;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    switch (type) {
      case VT_R8: V_R8(&v) = d; break;
      case VT_DATE: V_DATE(&v) = d; break;
      case VT_R4: V_R4(&v) = static_cast<float>(d); break;
      case VT_UI1: V_UI1(&v) = static_cast<BYTE>(d); break;
      case VT_I2: V_I2(&v) = static_cast<SHORT>(d); break;
      case VT_BOOL: V_BOOL(&v) = static_cast<VARIANT_BOOL>(d); break;
      case VT_I4: V_I4(&v) = static_cast<LONG>(d); break;
      default: V_I8(&v) = static_cast<LONGLONG>(d); break;
    }
    return v;
  }
  const std::int64_t i = static_cast<std::int64_t>(key ^ kSignBit);
  switch (type) {
    case VT_CY: V_CY(&v).int64 = i; break;
    case VT_UI1: V_UI1(&v) = static_cast<BYTE>(i); break;
    case VT_I2: V_I2(&v) = static_cast<SHORT>(i); break;
    case VT_BOOL: V_BOOL(&v) = static_cast<VARIANT_BOOL>(i); break;
    case VT_I4: V_I4(&v) = static_cast<LONG>(i); break;
    default: V_I8(&v) = i; break;
  }
  return v;
}

// A list of plain cells of one type: the sorted keys say everything the sorted cells hold, so only the keys
// are sorted and the cells are written back from them; equal keys are equal cells here, so the order of
// ties cannot show. On one thread the keys take 8 bytes a cell and their second buffer 8 more, both inside
// the list's own memory (a cell takes 16 or 24): the sort allocates nothing, and freshly allocated memory
// costs its first touch, a good part of such a sort. The keys are laid over cells already read, and the
// cells over keys already used, which fixes the direction of the serial steps below.
void SortPlainList(VARIANT* cells, std::size_t n, VARTYPE type, KeyKind kind, bool descending, SortTeam& team) {
  const unsigned threads = team.size();
  char* bytes = reinterpret_cast<char*>(cells);
  // The keys at the end of the list's memory, the second buffer at its start.
  std::uint64_t* const tail = reinterpret_cast<std::uint64_t*>(bytes + (sizeof(VARIANT) - 8) * n);
  std::uint64_t* const head = reinterpret_cast<std::uint64_t*>(bytes);
  std::vector<DigitCounts> counts(threads);
  std::vector<Counts> offsets(threads);
  for (DigitCounts& mine : counts)
    for (Counts& c : mine) c.fill(0);
  auto key_of = [&](std::size_t i) {
    std::uint64_t value = KeyOf(cells[i], kind);
    return descending ? ~value : value;
  };
  auto write = [&](const std::uint64_t* keys, std::size_t i) {
    cells[i] = PlainCellOfKey(descending ? ~keys[i] : keys[i], type, kind);
  };
  if (threads > 1) {
    // On several threads the keys go to a buffer of their own, which every thread fills at once; the list's
    // memory, read by then, serves as the second buffer. The sorted keys end in that buffer before the cells
    // are written, since a cell covers two keys of the list's memory that another thread may still need.
    std::unique_ptr<std::uint64_t[]> own(new std::uint64_t[n]);
    TopBitsSplit split(threads);
    SoloSorts solo(threads);
    std::uint64_t* keys = own.get();
    std::uint64_t* spare = head;
    RunTeam(team, [&](unsigned t) {
      KeySpan span;
      for (std::size_t i = SliceBegin(n, t, threads), end = SliceBegin(n, t + 1, threads); i < end; ++i) {
        keys[i] = key_of(i);
        span.Add(keys[i]);
      }
      split.SetSpan(t, span);
    });
    if (split.Plan(keys, n, team)) {
      split.Scatter(keys, head, n, team);
      RunTeam(team, [&](unsigned r) {
        const std::size_t lo = split.begin(r), m = split.end(r) - lo;
        std::uint64_t* sorted = head + lo;
        std::uint64_t* other = own.get() + lo;
        CountRange(sorted, m, solo.counts[r][0]);
        RadixSort(sorted, other, m, solo.counts[r], solo.offsets[r], nullptr, *solo.teams[r]);
        if (sorted != own.get() + lo) std::memcpy(own.get() + lo, sorted, m * sizeof(std::uint64_t));
      });
    } else {
      RunTeam(team, [&](unsigned t) {
        for (std::size_t i = SliceBegin(n, t, threads), end = SliceBegin(n, t + 1, threads); i < end; ++i)
          CountDigits(keys[i], counts[t]);
      });
      RadixSort(keys, spare, n, counts, offsets, nullptr, team);
      if (keys != own.get()) {
        RunTeam(team, [&](unsigned t) {
          const std::size_t lo = SliceBegin(n, t, threads), hi = SliceBegin(n, t + 1, threads);
          std::memcpy(own.get() + lo, keys + lo, (hi - lo) * sizeof(std::uint64_t));
        });
      }
    }
    RunTeam(team, [&](unsigned t) {
      for (std::size_t i = SliceBegin(n, t, threads), end = SliceBegin(n, t + 1, threads); i < end; ++i) write(own.get(), i);
    });
    return;
  }
  // Last cell first: key i lands in a cell at or after cell i, which has been read.
  for (std::size_t i = n; i-- > 0;) {
    tail[i] = key_of(i);
    CountDigits(tail[i], counts[0]);
  }
  std::uint64_t* keys = tail;
  std::uint64_t* spare = head;
  RadixSort(keys, spare, n, counts, offsets, nullptr, team);
  // Keys at the end: cell i covers only keys before i + 1, first to last. Keys at the start: cell i covers
  // only keys after i - 1, last to first.
  if (keys == tail) {
    for (std::size_t i = 0; i < n; ++i) write(keys, i);
  } else {
    for (std::size_t i = n; i-- > 0;) write(keys, i);
  }
}

}  // namespace

bool SortRowsByNumberKeys(VARIANT* cells, std::size_t height, std::size_t width, int key_count,
                          const std::size_t columns[3], const bool descending[3]) {
  if (height < 2 || key_count < 1 || key_count > 3 || height > 0xFFFFFFFFu) return false;
  if (!FirstLookPasses(cells, height, key_count, columns)) return false;
  // The work block holds two pair buffers: in the 32-bit build their size could wrap for the largest arrays.
  if (height > SIZE_MAX / (2 * sizeof(KeyedRow))) return false;
  try {
    const unsigned threads = SortThreadCount(height / kKeyWorkShare);
    std::unique_ptr<SortTeam> team;
    if (threads > 1) team = std::make_unique<SortTeam>(threads);
    KeyKind kinds[3];
    VARTYPE plain_type = VT_EMPTY;
    if (!ReadKinds(cells, height, key_count, columns, team.get(), kinds, &plain_type)) return false;
    if (!team) team = std::make_unique<SortTeam>(1);
    const unsigned size = team->size();
    if (width == 1 && key_count == 1 && plain_type != VT_EMPTY) {
      SortPlainList(cells, height, plain_type, kinds[0], descending[0], *team);
      return true;
    }

    // One work block serves the two pair buffers and then one column of VARIANTs: freshly allocated memory
    // costs its first touch, which is a good part of the whole sort.
    const std::size_t pair_bytes = height * sizeof(KeyedRow);
    const std::size_t block_count = (std::max(2 * pair_bytes, height * sizeof(VARIANT)) + sizeof(VARIANT) - 1) / sizeof(VARIANT);
    std::unique_ptr<VARIANT[]> block(new VARIANT[block_count]);
    KeyedRow* pairs = reinterpret_cast<KeyedRow*>(block.get());
    KeyedRow* spare = reinterpret_cast<KeyedRow*>(reinterpret_cast<char*>(block.get()) + pair_bytes);
    std::vector<DigitCounts> counts(size);
    std::vector<Counts> offsets(size);
    std::unique_ptr<std::uint32_t[]> order(new std::uint32_t[height]);
    auto key_value = [&](int k, std::uint32_t row) {
      std::uint64_t value = KeyOf(cells[columns[k] * height + row], kinds[k]);
      return descending[k] ? ~value : value;
    };
    if (size > 1) {
      // Split by the first key; each thread then sorts its range by every key, least significant first.
      TopBitsSplit split(size);
      SoloSorts solo(size);
      RunTeam(*team, [&](unsigned t) {
        KeySpan span;
        for (std::size_t i = SliceBegin(height, t, size), end = SliceBegin(height, t + 1, size); i < end; ++i) {
          const std::uint32_t row = static_cast<std::uint32_t>(i);
          pairs[i] = {key_value(0, row), row};
          span.Add(pairs[i].key);
        }
        split.SetSpan(t, span);
      });
      if (split.Plan(pairs, height, *team)) {
        split.Scatter(pairs, spare, height, *team);
        RunTeam(*team, [&](unsigned r) {
          const std::size_t lo = split.begin(r), m = split.end(r) - lo;
          KeyedRow* current = spare + lo;
          KeyedRow* other = pairs + lo;
          for (int k = key_count - 1; k >= 0; --k) {
            // The range holds the first key's pairs in the rows' own order; every other key, and the first
            // after them, is read again for the range's rows in their current order.
            if (key_count > 1) {
              for (std::size_t p = 0; p < m; ++p) other[p] = {key_value(k, current[p].row), current[p].row};
              std::swap(current, other);
            }
            CountRange(current, m, solo.counts[r][0]);
            RadixSort(current, other, m, solo.counts[r], solo.offsets[r], k == 0 ? order.get() + lo : nullptr, *solo.teams[r]);
          }
        });
        MoveRowsOnce(cells, height, width, order.get(), block.get(), *team);
        return true;
      }
    }
    // Least significant key first: each later pass is stable, so rows that tie on a key keep the order of
    // the keys after it, and rows that tie on all keys keep the order they had.
    for (int k = key_count - 1; k >= 0; --k) {
      const KeyColumn key{cells + columns[k] * height, kinds[k], descending[k]};
      const bool first_pass = k == key_count - 1;
      RunTeam(*team, [&](unsigned t) {
        DigitCounts& mine = counts[t];
        for (Counts& c : mine) c.fill(0);
        for (std::size_t i = SliceBegin(height, t, size), end = SliceBegin(height, t + 1, size); i < end; ++i) {
          std::uint32_t row = first_pass ? static_cast<std::uint32_t>(i) : pairs[i].row;
          std::uint64_t value = KeyOf(key.cells[row], key.kind);
          if (key.descending) value = ~value;
          pairs[i] = {value, row};
          CountDigits(value, mine);
        }
      });
      RadixSort(pairs, spare, height, counts, offsets, k == 0 ? order.get() : nullptr, *team);
    }
    MoveRowsOnce(cells, height, width, order.get(), block.get(), *team);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace korvel
