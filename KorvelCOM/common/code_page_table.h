// The bytes of a single-byte code page for every UTF-16 unit, taken once from the platform's own converter.
// The converter takes a text whole (one call to count, one to convert, into a buffer of the whole result,
// cold in the cache by the time a digest reads it); with a table a long text is narrowed in pieces as the
// digest goes, and the 64-bit build looks units up faster than the converter even in text that is all
// Cyrillic. Such a table exists only where the converter maps unit by unit: each unit alone becomes
// exactly one byte, and no neighbour changes that byte.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>

namespace korvel {

class CodePageTable {
 public:
  // The table of `code_page` for `flags`, or nothing where a table cannot stand in for the converter: a unit
  // (surrogates aside) that does not become exactly one byte alone, a 7-bit unit that does not become its
  // own byte, or a text whose bytes are not those of its units one by one (a composing flag, for one).
  static std::unique_ptr<const CodePageTable> Build(UINT code_page, DWORD flags = 0);
  // The ANSI code page's table for the default flags (those of ToAnsi), built on first use by whichever
  // thread comes first while the others wait; null for a double-byte code page.
  static const CodePageTable* ForAnsi();

  // Surrogates have no byte of their own here: what a pair or a lone half becomes is the converter's.
  static bool Answers(wchar_t unit) { return (unit & 0xF800u) != 0xD800u; }
  unsigned char operator[](wchar_t unit) const { return bytes_[unit]; }
  // The code page and flags to convert with what the table does not answer for.
  UINT code_page() const { return code_page_; }
  DWORD flags() const { return flags_; }

 private:
  CodePageTable(UINT code_page, DWORD flags) : code_page_(code_page), flags_(flags) {}
  UINT code_page_;
  DWORD flags_;
  unsigned char bytes_[65536];
};

}  // namespace korvel
