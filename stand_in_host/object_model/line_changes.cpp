#include "object_model/line_changes.h"

#include "object_model/hyperlinks.h"
#include "object_model/member_helpers.h"
#include "object_model/sheet_extras.h"
#include "object_model/sheet_geometry.h"
#include "object_model/workbooks.h"

namespace korvel::standin {
namespace {

// The host's run-time error for a change it cannot make.
constexpr HRESULT kRefused = DISP_E_EXCEPTION;
constexpr LONG kFormatFromLeftOrAbove = 0;

bool Omitted(const VARIANT* v) { return !v || (v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND); }

// The whole rows or whole columns of the range's one area as a shift of `sign` (1 insert, -1 delete).
bool WholeLines(const Areas& areas, int sign, LineShift& out) {
  if (areas.size() != 1) return false;
  const Area& a = areas.front();
  const bool rows = a.first_column == 1 && a.last_column == kSheetColumns;
  const bool columns = a.first_row == 1 && a.last_row == kSheetRows;
  // "B:C" spans every row, so it is columns with first 2 and count 2 (or -2 on delete). The whole
  // sheet counts as both rows and columns and is refused.
  if (rows == columns) return false;  // part of the sheet's lines, or all of it
  out.rows = rows;
  out.first = rows ? a.first_row : a.first_column;
  out.count = static_cast<LONG>(sign * (rows ? a.rows() : a.columns()));
  return true;
}

bool PointsAtCells(Worksheet* sheet) {
  for (const auto& entry : sheet->cells().cells())
    if (entry.second.has_formula()) return true;
  HostCollection* links = HyperlinksOf(sheet);
  return (links && links->size() > 0) || !ArrowsOf(sheet).empty();
}

HRESULT Change(Range* range, HostObject::Call& call, int sign) {
  if (call.is_put()) return DISP_E_MEMBERNOTFOUND;
  // Insert takes Shift and CopyOrigin; Delete takes only Shift. Shift's value is never read.
  if (call.args.size() > (sign > 0 ? 2u : 1u)) return DISP_E_BADPARAMCOUNT;
  Worksheet* sheet = range->sheet();
  LineShift shift;
  if (!WholeLines(range->areas(), sign, shift)) return kRefused;
  if (sign > 0 && call.args.size() == 2 && !Omitted(call.args[1])) {
    LONG origin = 0;
    if (!ToLong(call.args[1], origin)) return DISP_E_TYPEMISMATCH;
    if (origin != kFormatFromLeftOrAbove) return kRefused;
  }
  if (ContentsProtected(sheet) || PointsAtCells(sheet)) return kRefused;
  // The line before an insertion must have the standard size and be visible, since the inserted
  // lines take its size.
  if (sign > 0 && shift.first > 1 && !StandardLine(sheet, shift.rows, shift.first - 1)) return kRefused;
  // Every check comes before the first move, so a refusal leaves the sheet unchanged.
  if (!sheet->cells().CanShift(shift)) return kRefused;
  sheet->cells().Shift(shift);
  ShiftNumberFormats(sheet, shift);
  ShiftLayout(sheet, shift);
  sheet->shapes()->Shift(shift);
  return GiveValue(call, Bool(true));
}

}  // namespace

void DefineLineChanges(Range* range) {
  range->Define(L"Insert", [range](HostObject::Call& call) { return Change(range, call, 1); });
  range->Define(L"Delete", [range](HostObject::Call& call) { return Change(range, call, -1); });
}

}  // namespace korvel::standin
