// Range.Insert([Shift], [CopyOrigin]) and Range.Delete([Shift]) of whole rows or whole columns ("3:3",
// EntireRow, "B:C"), as the host changes the sheet: the cells, their number formats, the rows' heights, the
// hidden and filtered rows and the columns of zero width after the change move with their lines, and every
// shape moves and sizes with its cells (shapes.h). Both answer True.
//
// What the stand-in does not know it refuses with the host's run-time error rather than answer otherwise
// than the host: cells of part of a row or column (the host shifts them across or down), several areas,
// CopyOrigin other than from the left or above, lines inserted after a hidden or resized line (whose size
// the host's inserted lines take), and a sheet whose formulas, hyperlinks or tracer arrows point at cells
// (the host rewrites those references; the stand-in does not). As the host does, it refuses a protected
// sheet and an insertion that would push cells holding something off the sheet's end. Range objects handed
// out before the change and the sheet's selection keep their addresses (the host's follow their cells).
#pragma once

namespace korvel::standin {

class Range;

void DefineLineChanges(Range* range);

}  // namespace korvel::standin
