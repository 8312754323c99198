#include "common/code_page_table.h"

#include <cstring>
#include <new>
#include <string>

namespace korvel {
namespace {

// Marks that follow a letter in decomposed text and that a composing conversion would fold into the letter
// before it (the Latin accents, the Cyrillic breve of "й" and diaeresis of "ё", the kana voicing marks).
constexpr wchar_t kCombiningMarks[] = {0x0300, 0x0301, 0x0302, 0x0303, 0x0306, 0x0308, 0x030A,
                                       0x030B, 0x030C, 0x0327, 0x0328, 0x3099, 0x309A};

// Whether the converter gives `text` the table's bytes unit by unit, in one call.
bool ConvertsUnitByUnit(const CodePageTable& table, const std::wstring& text) {
  std::string expected(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i) expected[i] = static_cast<char>(table[text[i]]);
  // Room beyond the expected bytes, so that a converter writing more is seen doing it.
  std::string converted(text.size() + 64, '\0');
  const int n = WideCharToMultiByte(table.code_page(), table.flags(), text.data(), static_cast<int>(text.size()),
                                    converted.data(), static_cast<int>(converted.size()), nullptr, nullptr);
  return n == static_cast<int>(text.size()) && std::memcmp(converted.data(), expected.data(), expected.size()) == 0;
}

}  // namespace

std::unique_ptr<const CodePageTable> CodePageTable::Build(UINT code_page, DWORD flags) {
  std::unique_ptr<CodePageTable> table(new CodePageTable(code_page, flags));
  std::memset(table->bytes_, 0, sizeof table->bytes_);
  std::wstring answered;
  answered.reserve(65536);
  for (unsigned u = 0; u < 65536; ++u) {
    const wchar_t unit = static_cast<wchar_t>(u);
    if (!Answers(unit)) continue;
    // Room for more than one byte: a double-byte or stateful code page shows itself here.
    char out[16];
    if (WideCharToMultiByte(code_page, flags, &unit, 1, out, sizeof out, nullptr, nullptr) != 1) return nullptr;
    // 7-bit text is narrowed without the table (and without the converter): it must stay as it is.
    if (u < 0x80 && out[0] != static_cast<char>(u)) return nullptr;
    table->bytes_[u] = static_cast<unsigned char>(out[0]);
    answered += unit;
  }
  // A unit's byte must not depend on its neighbours: every unit in one text, then every unit between
  // combining marks, each in one call. With the default flags the converter composes nothing; a flag that
  // composes (or a code page whose converter looks at neighbours) is refused here rather than trusted.
  if (!ConvertsUnitByUnit(*table, answered)) return nullptr;
  std::wstring marked;
  marked.reserve(answered.size() * 2);
  for (wchar_t mark : kCombiningMarks) {
    marked.clear();
    for (wchar_t unit : answered) {
      marked += unit;
      marked += mark;
    }
    if (!ConvertsUnitByUnit(*table, marked)) return nullptr;
  }
  return table;
}

const CodePageTable* CodePageTable::ForAnsi() {
  // The ANSI code page is the system's and does not change while the process runs. The runtime guards the
  // first initialisation of a local static: one thread builds, the others wait for it.
  static const std::unique_ptr<const CodePageTable> table = Build(GetACP());
  return table.get();
}

}  // namespace korvel
