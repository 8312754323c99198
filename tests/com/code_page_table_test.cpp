// Single-byte code pages through their tables of the converter's bytes, against the platform's converter
// called here on each whole text with the default flags: every unit of the Basic Multilingual Plane, alone
// and together, random texts of every plane with surrogate pairs, lone surrogates and embedded zeros, and
// pairs split over the pieces that digests are fed in, in code pages 1251 and 1252 whatever the system's
// is. Code pages that a table cannot stand for are refused. Under a Russian locale (tests/CMakeLists.txt)
// the system's own code page is 1251 and ToAnsi and HashStringSHA use its table; elsewhere that suite skips.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/ansi_text.h"
#include "common/code_page_table.h"
#include "toolbox/sha_digest.h"
#include "test_support.h"

namespace korvel::test {
namespace {

using namespace std::string_literals;

std::string Converter(UINT code_page, const std::wstring& text) {
  if (text.empty()) return std::string();
  const int units = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(code_page, 0, text.data(), units, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(code_page, 0, text.data(), units, out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring UpToNul(const std::wstring& text) { return text.substr(0, text.find(L'\0')); }

std::string InPieces(const CodePageTable& table, const std::wstring& text) {
  std::string joined;
  ToSingleByteInPieces(table, text.data(), text.size(), [&](const char* bytes, size_t n) { joined.append(bytes, n); });
  return joined;
}

// Code points of every plane (a pair above the first), lone halves of pairs, zeros and 7-bit stretches.
std::wstring RandomText(std::mt19937& random, size_t length) {
  std::uniform_int_distribution<int> kind(0, 9), plane(0, 16), within(0, 0xFFFF), seven(1, 0x7F);
  std::uniform_int_distribution<int> half(0xD800, 0xDFFF);
  std::wstring text;
  while (text.size() < length) {
    switch (kind(random)) {
      case 0: text += L'\0'; break;
      case 1: text += static_cast<wchar_t>(half(random)); break;
      case 2: case 3: case 4: text.append(static_cast<size_t>(seven(random) % 40), static_cast<wchar_t>(seven(random))); break;
      default: {
        const unsigned point = static_cast<unsigned>(plane(random)) << 16 | static_cast<unsigned>(within(random));
        if (point >= 0x10000) {
          text += static_cast<wchar_t>(0xD800 + ((point - 0x10000) >> 10));
          text += static_cast<wchar_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
        } else {
          text += static_cast<wchar_t>(point);
        }
      }
    }
  }
  return text;
}

std::unique_ptr<const CodePageTable> TableOf(UINT code_page) {
  std::unique_ptr<const CodePageTable> table = CodePageTable::Build(code_page);
  EXPECT_TRUE(table) << code_page;
  if (table) {
    EXPECT_EQ(code_page, table->code_page());
  }
  return table;
}

class SingleByteCodePage : public ::testing::TestWithParam<UINT> {};

TEST_P(SingleByteCodePage, EveryUnitOfThePlaneAloneAndTogether) {
  const UINT code_page = GetParam();
  std::unique_ptr<const CodePageTable> table = TableOf(code_page);
  ASSERT_TRUE(table);
  std::wstring plane;
  for (unsigned u = 0; u < 65536; ++u) {
    const std::wstring unit(1, static_cast<wchar_t>(u));
    plane += unit[0];
    ASSERT_EQ(Converter(code_page, unit), ToSingleByte(*table, unit.data(), 1)) << std::hex << u;
  }
  std::wstring shuffled = plane;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(1251));
  // Zeros included in the whole text, up to the first one in pieces.
  for (const std::wstring& text : {plane, shuffled}) {
    EXPECT_EQ(Converter(code_page, text), ToSingleByte(*table, text.data(), text.size()));
    EXPECT_EQ(Converter(code_page, UpToNul(text)), InPieces(*table, text));
  }
  plane.erase(0, 1);  // from U+0001, the whole plane in pieces
  EXPECT_EQ(Converter(code_page, plane), InPieces(*table, plane));
}

TEST_P(SingleByteCodePage, RandomTextsOfEveryPlane) {
  const UINT code_page = GetParam();
  std::unique_ptr<const CodePageTable> table = TableOf(code_page);
  ASSERT_TRUE(table);
  std::mt19937 random(code_page);
  std::vector<std::wstring> texts = {L"\xD83D\xDE00"s, L"\xD83D"s, L"\xDE00"s, L"\xDE00\xD83D"s, L"a\xD800\xD800z"s,
                                     L"\x0416\0\x0416"s, L"\x0451\x0401\x2116\x20AC\x00A0"s};
  for (size_t length : {1u, 2u, 15u, 16u, 17u, 33u, 100u, 1000u, 20000u})
    for (int round = 0; round < 20; ++round) texts.push_back(RandomText(random, length));
  // Pairs and lone halves on both sides of the 16 KiB pieces, after 7-bit text and after a Cyrillic letter.
  for (size_t at : {16382u, 16383u, 16384u, 32767u})
    for (const wchar_t* inserted : {L"\xD83D\xDE00", L"\xDBFF\xDFFF", L"\xD800", L"\xDFFF", L"\x0416\xD801\xDC37"}) {
      std::wstring text(50000, L'q');
      for (size_t i = 0; i < text.size(); i += 997) text[i] = L'\x0436';
      text.replace(at, std::wcslen(inserted), inserted);
      texts.push_back(text);
    }
  for (const std::wstring& text : texts) {
    SCOPED_TRACE("text of " + std::to_string(text.size()) + " units");
    ASSERT_EQ(Converter(code_page, text), ToSingleByte(*table, text.data(), text.size())) << "the whole text";
    ASSERT_EQ(Converter(code_page, UpToNul(text)), InPieces(*table, text)) << "in pieces, up to the first zero";
  }
}

// The plain loop of the 32-bit build and the SSE2 loop end where the first surrogate (or, when asked, zero)
// is, with the converter's bytes before it, for runs ended at every offset of the 16-unit blocks.
TEST_P(SingleByteCodePage, PlainAndVectorLoopsGiveTheConvertersBytes) {
  const UINT code_page = GetParam();
  std::unique_ptr<const CodePageTable> table = TableOf(code_page);
  ASSERT_TRUE(table);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> seven(1, 0x7F), cyrillic(0x0400, 0x045F), other(0x80, 0xD7FF);
  const wchar_t enders[] = {L'\xD800', L'\xDBFF', L'\xDC00', L'\xDFFF', L'\0'};
  char out[80];
  for (int round = 0; round < 3000; ++round) {
    std::wstring text(random() % 70, L'\0');
    for (wchar_t& c : text) {
      const int kind = random() % 4;
      c = static_cast<wchar_t>(kind < 2 ? seven(random) : kind == 2 ? cyrillic(random) : other(random));
    }
    if (!text.empty() && random() % 4) text[random() % text.size()] = enders[random() % 5];
    for (bool stop_at_nul : {false, true}) {
      size_t run = 0;
      while (run < text.size() && CodePageTable::Answers(text[run]) && !(stop_at_nul && text[run] == 0)) ++run;
      const std::string expected = Converter(code_page, text.substr(0, run));
      ASSERT_EQ(run, NarrowByTablePlainLoop(*table, text.data(), text.size(), out, stop_at_nul)) << round;
      ASSERT_EQ(expected, std::string(out, run)) << round;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CodePages, SingleByteCodePage, ::testing::Values(1251u, 1252u));

// A table stands in for the converter only where the converter maps unit by unit.
TEST(CodePageTable, RefusesWhatTheConverterDoesNotMapUnitByUnit) {
  const struct { UINT code_page; DWORD flags; const char* why; } refused[] = {
      {932, 0, "double-byte: a kanji alone becomes two bytes"},
      {936, 0, "double-byte"},
      {65001, 0, "UTF-8: a letter becomes two or three bytes"},
      {65000, 0, "UTF-7: shifts and escapes"},
      {37, 0, "EBCDIC: 7-bit text does not stay as it is"},
      {1252, WC_COMPOSITECHECK, "composes a letter and its accent into one byte"},
      {1251, WC_COMPOSITECHECK, "composes (or drops) a mark after a letter"},
  };
  for (const auto& c : refused) EXPECT_FALSE(CodePageTable::Build(c.code_page, c.flags)) << c.code_page << ": " << c.why;
  for (UINT page : {1250u, 1251u, 1252u, 1253u, 1254u, 1257u, 874u, 20127u}) EXPECT_TRUE(CodePageTable::Build(page)) << page;
}

// The ANSI code page's table as ToAnsi uses it, asked for by threads at once: one table for all, and the
// converter's bytes in every thread. In the run under code page 1251 this is the first use in the program,
// so the threads race to build it.
void ThreadsShareOneTable() {
  constexpr int kThreads = 8;
  std::atomic<int> ready{0};
  std::vector<const CodePageTable*> seen(kThreads);
  std::vector<std::string> converted(kThreads);
  const std::wstring text = L"\x041F\x0440\x0438\x0432\x0435\x0442, \x043C\x0438\x0440 \xD83D\xDE00 \x00E9\x20AC"s;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      ++ready;
      while (ready < kThreads) std::this_thread::yield();
      seen[t] = CodePageTable::ForAnsi();
      converted[t] = ToAnsi(text.data(), text.size());
    });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(seen[0], seen[t]) << t;
    EXPECT_EQ(Converter(CP_ACP, text), converted[t]) << t;
  }
  ASSERT_TRUE(seen[0]) << "code page " << GetACP() << " is single-byte";
  EXPECT_EQ(GetACP(), seen[0]->code_page());
}

// Under code page 1251, started so by tests/CMakeLists.txt.
class AnsiRussianCodePage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (GetACP() != 1251) GTEST_SKIP() << "code page " << GetACP();
  }
};

TEST_F(AnsiRussianCodePage, ThreadsShareOneTable) { ThreadsShareOneTable(); }

TEST_F(AnsiRussianCodePage, ToAnsiGivesTheConvertersBytes) {
  EXPECT_EQ("\xCF\xF0\xE8\xE2\xE5\xF2"s, ToAnsi(L"\x041F\x0440\x0438\x0432\x0435\x0442"));
  std::wstring plane;
  for (unsigned u = 1; u < 65536; ++u) {
    const wchar_t unit = static_cast<wchar_t>(u);
    plane += unit;
    ASSERT_EQ(Converter(CP_ACP, std::wstring(1, unit)), ToAnsi(&unit, 1)) << std::hex << u;
  }
  EXPECT_EQ(Converter(CP_ACP, plane), ToAnsi(plane.data(), plane.size()));
  std::mt19937 random(1251);
  for (size_t length : {5u, 100u, 5000u, 70000u}) {
    const std::wstring text = RandomText(random, length);
    EXPECT_EQ(Converter(CP_ACP, text), ToAnsi(text.data(), text.size())) << length;
    EXPECT_EQ(Converter(CP_ACP, UpToNul(text)), ToAnsi(text.c_str())) << length;
  }
}

// HashStringSHA through the server: digests of Russian text from Python's hashlib over "...".encode("cp1251"),
// and long texts against Crypto++ over the converter's bytes.
TEST_F(AnsiRussianCodePage, Digests) {
  ComPtr<IVBA> vba = Server::Get().Create<IVBA>(CLSID_VBA);
  ASSERT_TRUE(vba);
  const struct { const wchar_t* text; LONG selector; const wchar_t* digest; } cases[] = {
      {L"\x041F\x0440\x0438\x0432\x0435\x0442, \x043C\x0438\x0440", 2256,
       L"E08ED971813240EADD6DE644FDE2971013E83DE70E7A48AEF0BB75495D17A388"},
      {L"\x0401\x043B\x043A\x0430\x2116 5", 2256, L"E2502C22F29AAC4000EC50914B2235DA5CDE62A894A09FE3781F3CEA02696F5B"},
      {L"\x0401\x043B\x043A\x0430\x2116 5", 2512,
       L"22E3C931100EBCD6B6E70E0081AEC16CE7A99E53542C59559BD0E7EE83B7B9E60F0A0F747575D2A06809C67AEC314FC81BC940EFF2597C146CFC22EEF3DCAEA4"},
  };
  for (const auto& c : cases) {
    UniqueBstr in(SysAllocString(c.text));
    BSTR out = nullptr;
    ASSERT_EQ(S_OK, vba->HashStringSHA(in.get(), c.selector, &out));
    UniqueBstr owned(out);
    EXPECT_STREQ(c.digest, out);
  }
  std::mt19937 random(1106);
  std::vector<std::wstring> texts;
  for (size_t length : {16383u, 16385u, 100000u}) texts.push_back(RandomText(random, length));
  std::wstring cyrillic(200000, L'\x0436');
  cyrillic[16384] = L'\xD83D';
  cyrillic[16385] = L'\xDE00';
  texts.push_back(cyrillic);
  for (const std::wstring& text : texts) {
    UniqueBstr in(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
    BSTR out = nullptr;
    ASSERT_EQ(S_OK, vba->HashStringSHA(in.get(), 2512, &out));
    UniqueBstr owned(out);
    const std::optional<std::string> expected = ShaHexDigest(2512, Converter(CP_ACP, UpToNul(text)));
    ASSERT_TRUE(expected);
    EXPECT_EQ(std::wstring(expected->begin(), expected->end()), std::wstring(out, SysStringLen(out))) << text.size();
  }
}

// Whatever the system's code page, the table ToAnsi uses is that code page's, or none where it is double-byte.
TEST(CodePageTable, TheAnsiTableIsTheSystemCodePages) {
  const CodePageTable* table = CodePageTable::ForAnsi();
  if (GetACP() == 932) {
    EXPECT_FALSE(table);
  } else {
    ThreadsShareOneTable();
  }
}

}  // namespace
}  // namespace korvel::test
