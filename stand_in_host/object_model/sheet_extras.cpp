/*
 * Keeps what a sheet holds beside its cells (a protection flag, tracer arrows and per-cell number
 * formats) in a process-wide map keyed by the sheet's address, and adds the sheet and range
 * members that read or change it. Range writes check the protection flag before doing anything,
 * wrapping the members already defined under those names, so AttachRangeExtras wraps only what
 * exists when it runs. ShiftNumberFormats keeps the formats in step with inserted or deleted
 * lines.
 */
#include "object_model/sheet_extras.h"

#include <map>

#include "object_model/cell_value_types.h"
#include "object_model/local_typing.h"
#include "object_model/member_helpers.h"
#include "object_model/object_model.h"
#include "object_model/cells_of_a_kind.h"
#include "object_model/line_changes.h"

namespace korvel::standin {
namespace {

struct SheetExtras {
  bool protect = false;
  std::vector<TracerArrow> arrows;
  std::map<std::pair<LONG, LONG>, std::wstring> formats;
};

// By sheet: the stand-in's objects keep their memory for the whole process, so an address names one sheet.
SheetExtras& ExtrasOf(const Worksheet* sheet) {
  // Allocated once and never freed, so it outlives static destruction; operator[] makes empty
  // extras the first time any sheet is asked for.
  static auto* extras = new std::map<const Worksheet*, SheetExtras>;
  return (*extras)[sheet];
}

// The host refuses a change of a protected sheet with a run-time error.
constexpr HRESULT kRefused = DISP_E_EXCEPTION;

}  // namespace

std::vector<TracerArrow>& ArrowsOf(Worksheet* sheet) { return ExtrasOf(sheet).arrows; }
void SetContentsProtected(Worksheet* sheet, bool protect) { ExtrasOf(sheet).protect = protect; }
bool ContentsProtected(Worksheet* sheet) { return ExtrasOf(sheet).protect; }

void SetNumberFormat(Worksheet* sheet, LONG row, LONG column, const std::wstring& format) {
  // Keyed by (row, column); a later format for the same cell replaces the earlier one.
  ExtrasOf(sheet).formats[{row, column}] = format;
}

std::wstring NumberFormatAt(Worksheet* sheet, LONG row, LONG column) {
  const auto& formats = ExtrasOf(sheet).formats;
  auto it = formats.find({row, column});
  // A cell never given a format reads "General".
  return it == formats.end() ? L"General" : it->second;
}

void ShiftNumberFormats(Worksheet* sheet, const LineShift& shift) {
  auto& formats = ExtrasOf(sheet).formats;
  std::map<std::pair<LONG, LONG>, std::wstring> moved;
  for (const auto& [at, format] : formats) {
    LONG line = 0;
    // A format whose line ShiftedLine rejects is not copied into `moved`, so it is dropped.
    if (!ShiftedLine(shift.rows ? at.first : at.second, shift, line)) continue;
    moved[shift.rows ? std::make_pair(line, at.second) : std::make_pair(at.first, line)] = format;
    const LONG other = shift.rows ? at.second : at.first;
    // Inserted lines take the format of the line just before them: inserting 2 rows at row 5
    // (first 5, count 2) copies row 4's format in that column onto rows 5 and 6.
    if (shift.count > 0 && line == shift.first - 1)
      for (LONG added = shift.first; added < shift.first + shift.count; ++added)
        moved[shift.rows ? std::make_pair(added, other) : std::make_pair(other, added)] = format;
  }
  // The result is built in a separate map so that a moved key never overwrites an entry not yet
  // visited.
  formats = std::move(moved);
}

void AttachSheetExtras(Worksheet* sheet) {
  sheet->Define(L"ProtectContents", ReadOnly([sheet] { return Bool(ContentsProtected(sheet)); }));
  sheet->Define(L"ClearArrows", [sheet](HostObject::Call& call) -> HRESULT {
    if (call.is_put()) return DISP_E_MEMBERNOTFOUND;
    if (!call.args.empty()) return DISP_E_BADPARAMCOUNT;
    if (ContentsProtected(sheet)) return kRefused;
    ArrowsOf(sheet).clear();
    if (call.result) VariantInit(call.result);
    return S_OK;
  });
}

void AttachRangeExtras(Range* range) {
  Worksheet* sheet = range->sheet();
  DefineValueTypes(range);
  // Writes of the values' family fail on a protected sheet.
  for (const wchar_t* name : {L"Value", L"Value2", L"Formula"}) {
    // MemberOf gives the current definition, so the new member with the same name calls it; reads
    // pass through unchanged.
    HostObject::Member base = range->MemberOf(name);
    if (!base) continue;
    range->Define(name, [sheet, base](HostObject::Call& call) -> HRESULT {
      if (call.is_put() && ContentsProtected(sheet)) return kRefused;
      return base(call);
    });
  }
  if (HostObject::Member clear = range->MemberOf(L"ClearContents"))
    range->Define(L"ClearContents", [sheet, clear](HostObject::Call& call) -> HRESULT {
      if (ContentsProtected(sheet)) return kRefused;
      return clear(call);
    });

  DefineFormulaLocal(range);
  DefineSpecialCells(range);
  DefineLineChanges(range);
  // A read answers for the range's top-left cell only; a write takes only a string and sets it on
  // every cell of every area.
  range->Define(L"NumberFormat", [range, sheet](HostObject::Call& call) -> HRESULT {
    if (!call.args.empty()) return DISP_E_BADPARAMCOUNT;
    const Areas& areas = range->areas();
    if (!call.is_put()) return GiveValue(call, Text(NumberFormatAt(sheet, range->row(), range->column()).c_str()));
    if (call.value->vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
    if (ContentsProtected(sheet)) return kRefused;
    const std::wstring format(call.value->bstrVal, SysStringLen(call.value->bstrVal));
    for (const Area& a : areas) {
      // An area of more than 2^24 cells is refused before any of its cells are set, but formats
      // already written for earlier areas stay.
      if (a.count() > (int64_t{1} << 24)) return E_OUTOFMEMORY;
      for (LONG r = a.first_row; r <= a.last_row; ++r)
        for (LONG c = a.first_column; c <= a.last_column; ++c) SetNumberFormat(sheet, r, c, format);
    }
    return S_OK;
  });

  // One arrow per cell, in the range's order.
  const std::pair<const wchar_t*, const wchar_t*> kArrows[] = {{L"ShowPrecedents", L"precedents"},
                                                               {L"ShowDependents", L"dependents"}};
  for (const auto& [name, kind] : kArrows) {
    const std::wstring arrow_kind = kind;
    range->Define(name, [range, sheet, arrow_kind](HostObject::Call& call) -> HRESULT {
      if (call.is_put()) return DISP_E_MEMBERNOTFOUND;
      // Up to one argument is accepted; its value is not used.
      if (call.args.size() > 1) return DISP_E_BADPARAMCOUNT;
      if (ContentsProtected(sheet)) return kRefused;
      // Drawing appends one arrow per cell to the sheet's list, so repeated calls add duplicates.
      if (range->count() > (int64_t{1} << 24)) return E_OUTOFMEMORY;
      for (const Area& a : range->areas())
        for (LONG r = a.first_row; r <= a.last_row; ++r)
          for (LONG c = a.first_column; c <= a.last_column; ++c)
            ArrowsOf(sheet).push_back({A1Address(r, c), arrow_kind});
      if (call.result) VariantInit(call.result);
      return S_OK;
    });
  }
}

void AttachApplicationExtras(Application* application) { DefineLocalSeparators(application); }

}  // namespace korvel::standin
