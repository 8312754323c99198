/*
 * Finds the cells that hold formulas or constants of chosen kinds and hands them to the add-in as
 * a Range. DefineSpecialCells adds SpecialCells to a range. That member reads the type and the
 * kinds, and a one-cell range searches the whole used range instead. It then calls MatchingCells,
 * which walks only the stored cells and joins matching runs row by row into rectangles.
 */
#include "object_model/cells_of_a_kind.h"

#include <map>
#include <utility>

#include "object_model/member_helpers.h"
#include "object_model/object_model.h"

namespace korvel::standin {
namespace {

constexpr LONG kFormulas = -4123;
constexpr LONG kConstants = 2;
constexpr LONG kNumbers = 1, kTexts = 2, kBooleans = 4, kErrors = 16;

bool Omitted(const VARIANT* v) { return !v || (v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND); }

// `kinds` is a bit mask: 3 (numbers plus texts) matches a number or a text but not a boolean. An
// empty value matches only when `kinds` is 0.
bool KindMatches(const CellValue& v, LONG kinds) {
  if (kinds == 0) return true;
  switch (v.kind) {
    case CellValue::Kind::kNumber: return kinds & kNumbers;
    case CellValue::Kind::kText: return kinds & kTexts;
    case CellValue::Kind::kBool: return kinds & kBooleans;
    case CellValue::Kind::kError: return kinds & kErrors;
    default: return false;
  }
}

}  // namespace

Areas MatchingCells(const SheetCells& cells, const Areas& areas, LONG type, LONG kinds) {
  Areas out;
  for (const Area& a : areas) {
    // Rectangles of this area whose last row is the row before, by their columns: a run of the same columns
    // in the next row extends one of them downward.
    std::map<std::pair<LONG, LONG>, size_t> open;
    LONG previous_row = 0;
    // Only cells that hold something can match: walk those of the area in row order.
    for (auto it = cells.cells().lower_bound({a.first_row, a.first_column});
         it != cells.cells().end() && it->first.first <= a.last_row;) {
      const LONG r = it->first.first;
      // A row that does not directly follow the last row holding something cannot extend any
      // rectangle. With cells in rows 2 and 4 only, row 4 starts fresh areas.
      if (r != previous_row + 1) open.clear();
      previous_row = r;
      std::map<std::pair<LONG, LONG>, size_t> still_open;
      LONG run_start = 0, last = 0;
      // A run extends the rectangle above only when both span exactly the same columns. B2:C2
      // followed by B3:C3 gives B2:C3, but B3:D3 starts a new area.
      auto close = [&] {
        if (!run_start) return;
        auto above = open.find({run_start, last});
        if (above != open.end()) {
          out[above->second].last_row = r;
          still_open[above->first] = above->second;
        } else {
          out.push_back(Area{r, run_start, r, last});
          still_open[{run_start, last}] = out.size() - 1;
        }
        run_start = 0;
      };
      for (; it != cells.cells().end() && it->first.first == r; ++it) {
        const LONG c = it->first.second;
        if (c < a.first_column || c > a.last_column) continue;
        const Cell& cell = it->second;
        const bool match = type == kFormulas ? cell.has_formula() && KindMatches(cell.value, kinds)
                                             : !cell.has_formula() && !cell.value.empty() && KindMatches(cell.value, kinds);
        // A cell that does not match ends the run, and so does a gap in the columns. Cells outside
        // the area's columns are skipped without ending it.
        if (!match || (run_start && c != last + 1)) close();
        if (match) {
          if (!run_start) run_start = c;
          last = c;
        }
      }
      close();
      // Only rectangles extended or begun in this row can grow in the next one.
      open = std::move(still_open);
    }
  }
  return out;
}

void DefineSpecialCells(Range* range) {
  Worksheet* sheet = range->sheet();
  // SpecialCells(type[, kinds]): of one cell, over the sheet's used range; no cell found is the host's error.
  range->Define(L"SpecialCells", [range, sheet](HostObject::Call& call) -> HRESULT {
    if (call.is_put()) return DISP_E_MEMBERNOTFOUND;
    if (call.args.empty() || call.args.size() > 2) return DISP_E_BADPARAMCOUNT;
    LONG type = 0, kinds = 0;
    if (!ToLong(call.args[0], type)) return DISP_E_TYPEMISMATCH;
    if (call.args.size() == 2 && !Omitted(call.args[1]) && !ToLong(call.args[1], kinds)) return DISP_E_TYPEMISMATCH;
    if (type != kFormulas && type != kConstants) return E_INVALIDARG;
    Areas within = range->areas();
    // With an empty sheet nothing can match, so this answers the host's error before any search.
    if (range->count() == 1) {
      Area used;
      if (!sheet->cells().UsedRange(used)) return DISP_E_EXCEPTION;
      within = Areas{used};
    }
    const Areas found = MatchingCells(sheet->cells(), within, type, kinds);
    if (found.empty()) return DISP_E_EXCEPTION;
    // The arguments are dropped so that Give does not read SpecialCells' own arguments as an index
    // into the result.
    HostObject::Call plain = call;
    plain.args.clear();
    return Range::Give(plain, sheet, found);
  });

}

}  // namespace korvel::standin
