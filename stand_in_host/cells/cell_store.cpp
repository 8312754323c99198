// The stand-in sheet's cell store: address parsing and writing as the host does, cells, used range, selection.
#include "cells/cell_store.h"

#include <algorithm>
#include <cwctype>
#include <stdexcept>

namespace korvel::standin {
namespace {

// One end of an area: "B2", "$B$2", a column alone ("B") or a row alone ("2").
struct End {
  LONG row = 0, column = 0;  // 0 where the text gave none
};

// Reads an optional $, up to four letters as a base-26 column with A=1, a $ only after letters,
// then up to eight digits; anything left over fails. Example: "$AB$12" gives column 1*26+2=28 and
// row 12. Text naming neither, beyond the sheet's bounds, or with digits that make row 0 is
// refused.
bool ParseEnd(const std::wstring& text, End& end) {
  size_t i = 0;
  if (i < text.size() && text[i] == L'$') ++i;
  const size_t letters = i;
  int64_t column = 0;
  while (i < text.size() && std::iswalpha(text[i]) && i - letters < 4)
    column = column * 26 + (std::towupper(text[i++]) - L'A' + 1);
  if (i < text.size() && text[i] == L'$' && i > letters) ++i;
  const size_t digits = i;
  int64_t row = 0;
  while (i < text.size() && std::iswdigit(text[i]) && i - digits < 8) row = row * 10 + (text[i++] - L'0');
  if (i != text.size() || (column == 0 && row == 0)) return false;
  if (column > kSheetColumns || row > kSheetRows || (i > digits && row == 0)) return false;
  end.row = static_cast<LONG>(row);
  end.column = static_cast<LONG>(column);
  return true;
}

// Splits at the first colon only, so a second colon stays in the second end's text and fails its
// parse. Ends are put in order, so "C3:A1" gives rows 1 to 3 and columns 1 to 3.
bool ParseArea(const std::wstring& text, Area& area) {
  const size_t colon = text.find(L':');
  End first, last;
  if (!ParseEnd(text.substr(0, colon), first)) return false;
  if (colon == std::wstring::npos) {
    if (first.row == 0 || first.column == 0) return false;  // "A" or "2" alone is no cell
    last = first;
  } else if (!ParseEnd(text.substr(colon + 1), last)) {
    return false;
  }
  // Whole columns ("A:C") and whole rows ("1:3") come in pairs of one kind.
  if ((first.row == 0) != (last.row == 0) || (first.column == 0) != (last.column == 0)) return false;
  area.first_row = first.row ? std::min(first.row, last.row) : 1;
  area.last_row = first.row ? std::max(first.row, last.row) : kSheetRows;
  area.first_column = first.column ? std::min(first.column, last.column) : 1;
  area.last_column = first.column ? std::max(first.column, last.column) : kSheetColumns;
  return true;
}

std::wstring Absolute(LONG row, LONG column) { return L"$" + ColumnLetters(column) + L"$" + std::to_wstring(row); }

}  // namespace

// Only the member that the kind uses is compared, so leftovers in the other members never make two
// values differ.
bool CellValue::operator==(const CellValue& o) const {
  if (kind != o.kind) return false;
  switch (kind) {
    case Kind::kEmpty: return true;
    case Kind::kNumber: return number == o.number;
    case Kind::kText: return text == o.text;
    case Kind::kBool: return boolean == o.boolean;
    case Kind::kError: return error == o.error;
  }
  return false;
}

// Bijective base 26 built from the right: 28 gives (27%26)=1 "B", then column 27/26=1 gives "A",
// so "AB". Zero or a negative column gives an empty string.
std::wstring ColumnLetters(LONG column) {
  std::wstring s;
  while (column > 0) {
    s.insert(s.begin(), static_cast<wchar_t>(L'A' + (column - 1) % 26));
    column = (column - 1) / 26;
  }
  return s;
}

// Comma-separated areas; one bad part fails the whole text and leaves out untouched. An empty text
// or a trailing comma fails, because an empty end parses as neither row nor column.
bool ParseAreas(const std::wstring& text, Areas& out) {
  Areas areas;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(L',', start);
    Area area;
    if (!ParseArea(text.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start), area))
      return false;
    areas.push_back(area);
    if (comma == std::wstring::npos) break;
    start = comma + 1;
  }
  out = std::move(areas);
  return true;
}

// Writes absolute addresses joined by commas: "$A:$C" for whole columns, "$1:$3" for whole rows,
// "$B$2" for one cell. An area covering the whole sheet is written as whole rows. An empty list
// gives an empty string.
std::wstring AddressOf(const Areas& areas) {
  std::wstring out;
  for (const Area& a : areas) {
    if (!out.empty()) out += L",";
    const bool whole_rows = a.first_column == 1 && a.last_column == kSheetColumns;
    const bool whole_columns = a.first_row == 1 && a.last_row == kSheetRows;
    if (whole_columns && !whole_rows)
      out += L"$" + ColumnLetters(a.first_column) + L":$" + ColumnLetters(a.last_column);
    else if (whole_rows)
      out += L"$" + std::to_wstring(a.first_row) + L":$" + std::to_wstring(a.last_row);
    else if (a.count() == 1)
      out += Absolute(a.first_row, a.first_column);
    else
      out += Absolute(a.first_row, a.first_column) + L":" + Absolute(a.last_row, a.last_column);
  }
  return out;
}

namespace {

DWORD_PTR NextSheetId() {
  // Far from small numbers and from addresses, so that an add-in passing 0, 1 or a pointer is caught.
  static DWORD_PTR next = 0x5EE70001;
  return next++;
}

// Every method taking an address text goes through here, so a bad address throws
// std::invalid_argument instead of being ignored.
Areas Parsed(const std::wstring& address) {
  Areas areas;
  if (!ParseAreas(address, areas)) throw std::invalid_argument("not a cell address");
  return areas;
}

// The first cell of an address that a test reads.
std::pair<LONG, LONG> FirstCell(const std::wstring& address) {
  // After ParseArea's ordering this is the top-left cell of the first area, whatever order the
  // ends were written in.
  const Area a = Parsed(address).front();
  return {a.first_row, a.first_column};
}

// Visits cells row by row within each area, with areas in written order. SetEach depends on this
// order. A whole-column area calls fn once for every sheet row.
template <class Fn>
void EachCell(const Areas& areas, Fn fn) {
  for (const Area& a : areas)
    for (LONG r = a.first_row; r <= a.last_row; ++r)
      for (LONG c = a.first_column; c <= a.last_column; ++c) fn(r, c);
}

}  // namespace

SheetCells::SheetCells() : id_(NextSheetId()) {}

// Resetting to Cell{} drops any formula, flags and character runs. Tidy then removes the entry if
// the new value is empty.
void SheetCells::SetValue(LONG row, LONG column, const CellValue& value) {
  Cell& cell = At(row, column);
  cell = Cell{};
  cell.value = value;
  Tidy(row, column);
}

// The result comes from results_ keyed by the exact formula text. With no entry, calculated keeps
// Cell{}'s default. Without calculate the shown value stays at that default and the cell is
// flagged uncalculated. A formula cell is never tidied away.
void SheetCells::EnterFormula(LONG row, LONG column, const std::wstring& formula, bool calculate) {
  Cell& cell = At(row, column);
  cell = Cell{};
  cell.formula = formula;
  if (auto r = results_.find(formula); r != results_.end()) cell.calculated = r->second;
  if (calculate) cell.value = cell.calculated;
  cell.uncalculated = !calculate;
}

// Keeps cells_ holding only cells with a value, a formula or the uncalculated flag. UsedRange and
// Calculate both see only these entries.
void SheetCells::Tidy(LONG row, LONG column) {
  auto it = cells_.find({row, column});
  if (it != cells_.end() && it->second.value.empty() && !it->second.has_formula() && !it->second.uncalculated)
    cells_.erase(it);
}

void SheetCells::Set(const std::wstring& address, const CellValue& value) {
  EachCell(Parsed(address), [&](LONG r, LONG c) { SetValue(r, c, value); });
}

// Fills cells in EachCell order until the values run out. Example: "A1:B2" with three values sets
// A1, B1 and A2 and leaves B2 as it was. Extra values are ignored.
void SheetCells::SetEach(const std::wstring& address, const std::vector<CellValue>& values) {
  size_t next = 0;
  EachCell(Parsed(address), [&](LONG r, LONG c) {
    if (next < values.size()) SetValue(r, c, values[next++]);
  });
}

// Sets both the shown and the calculated value from the argument and does not consult results_.
void SheetCells::SetFormula(const std::wstring& address, const std::wstring& formula, const CellValue& value) {
  EachCell(Parsed(address), [&](LONG r, LONG c) {
    Cell& cell = At(r, c);
    cell = Cell{};
    cell.formula = formula;
    cell.value = value;
    cell.calculated = value;
  });
}

// SetValue runs first because it resets the cell, character runs included; attaching the runs
// before it would lose them.
void SheetCells::SetRichText(const std::wstring& address, const std::wstring& text,
                             const std::vector<CharacterRun>& runs) {
  EachCell(Parsed(address), [&](LONG r, LONG c) {
    SetValue(r, c, CellValue(text));
    At(r, c).characters = runs;
  });
}

// Reads the first cell of the address only; a cell with no entry gives no runs.
std::vector<CharacterRun> SheetCells::CharactersAt(const std::wstring& address) const {
  const auto [r, c] = FirstCell(address);
  const Cell* cell = Find(r, c);
  return cell ? cell->characters : std::vector<CharacterRun>();
}

// Clearing the flag on a cell with no value or formula lets Tidy drop its entry.
void SheetCells::MarkUncalculated(const std::wstring& address, bool uncalculated) {
  EachCell(Parsed(address), [&](LONG r, LONG c) {
    At(r, c).uncalculated = uncalculated;
    Tidy(r, c);
  });
}

void SheetCells::Clear(const std::wstring& address) {
  for (const Area& a : Parsed(address)) ClearArea(a);
}

// Scans every stored cell rather than every address in the area, so clearing whole columns costs
// only as much as the stored cells.
void SheetCells::ClearArea(const Area& area) {
  for (auto it = cells_.begin(); it != cells_.end();)
    it = area.Contains(it->first.first, it->first.second) ? cells_.erase(it) : std::next(it);
}

// A cell with no entry gives a default-constructed CellValue.
CellValue SheetCells::ValueAt(const std::wstring& address) const {
  const auto [r, c] = FirstCell(address);
  const Cell* cell = Find(r, c);
  return cell ? cell->value : CellValue();
}

std::wstring SheetCells::FormulaAt(const std::wstring& address) const {
  const auto [r, c] = FirstCell(address);
  const Cell* cell = Find(r, c);
  return cell ? cell->formula : std::wstring();
}

bool SheetCells::IsUncalculated(const std::wstring& address) const {
  const auto [r, c] = FirstCell(address);
  const Cell* cell = Find(r, c);
  return cell && cell->uncalculated;
}

const Cell* SheetCells::Find(LONG row, LONG column) const {
  auto it = cells_.find({row, column});
  return it == cells_.end() ? nullptr : &it->second;
}

// Starts from inverted bounds so that the first stored cell sets every edge. Cells kept only for a
// formula or the uncalculated flag widen the range too. Returns false and leaves out untouched
// when nothing is stored.
bool SheetCells::UsedRange(Area& out) const {
  if (cells_.empty()) return false;
  Area a{kSheetRows, kSheetColumns, 1, 1};
  for (const auto& [position, cell] : cells_) {
    a.first_row = std::min(a.first_row, position.first);
    a.last_row = std::max(a.last_row, position.first);
    a.first_column = std::min(a.first_column, position.second);
    a.last_column = std::max(a.last_column, position.second);
  }
  out = a;
  return true;
}

// A formula cell takes the result in results_ if one exists, and otherwise keeps its earlier
// calculated value. Every flag is cleared, and entries left with no value and no formula are
// erased during the same pass.
void SheetCells::Calculate() {
  for (auto it = cells_.begin(); it != cells_.end();) {
    Cell& cell = it->second;
    if (cell.has_formula()) {
      if (auto r = results_.find(cell.formula); r != results_.end()) cell.calculated = r->second;
      cell.value = cell.calculated;
    }
    cell.uncalculated = false;
    it = cell.value.empty() && !cell.has_formula() ? cells_.erase(it) : std::next(it);
  }
}

// Deletions (count of zero or less) are always allowed. An insertion is refused if a stored cell
// at or past shift.first lies in the last count lines. Example: inserting 2 rows makes
// first_pushed_off kSheetRows-1, so a cell in either of the last two rows blocks it.
bool SheetCells::CanShift(const LineShift& shift) const {
  if (shift.count <= 0) return true;
  const LONG first_pushed_off = shift.lines() - shift.count + 1;
  for (const auto& [at, cell] : cells_) {
    const LONG line = shift.rows ? at.first : at.second;
    if (line >= first_pushed_off && line >= shift.first) return false;
  }
  return true;
}

// Rebuilds the map from scratch. Cells for which ShiftedLine returns false, whether deleted or
// pushed off the sheet, are not copied and so vanish.
void SheetCells::Shift(const LineShift& shift) {
  std::map<std::pair<LONG, LONG>, Cell> moved;
  for (auto& [at, cell] : cells_) {
    LONG line = 0;
    if (!ShiftedLine(shift.rows ? at.first : at.second, shift, line)) continue;
    moved[shift.rows ? std::make_pair(line, at.second) : std::make_pair(at.first, line)] = std::move(cell);
  }
  cells_ = std::move(moved);
}

LONG LineShift::lines() const { return rows ? kSheetRows : kSheetColumns; }

// Lines before shift.first keep their place. On insertion a line moves down by count, and the sum
// is taken in 64 bits so that it cannot overflow against the sheet's size. Example: inserting 3 at
// row 5 moves row 7 to 10. On deletion count is negative: deleted lines return false, and later
// lines move up by -count.
bool ShiftedLine(LONG line, const LineShift& shift, LONG& out) {
  out = line;
  if (shift.count > 0) {
    if (line < shift.first) return true;
    if (int64_t{line} + shift.count > shift.lines()) return false;
    out = line + shift.count;
    return true;
  }
  if (line < shift.first) return true;
  if (line <= shift.last_deleted()) return false;
  out = line + shift.count;
  return true;
}

// An empty list leaves the selection as it was. The active cell becomes the top-left of the first
// area.
void SheetCells::Select(const Areas& areas) {
  if (areas.empty()) return;
  selection_.areas = areas;
  selection_.active_row = areas.front().first_row;
  selection_.active_column = areas.front().first_column;
}

void SheetCells::Select(const std::wstring& address) { Select(Parsed(address)); }

}  // namespace korvel::standin
