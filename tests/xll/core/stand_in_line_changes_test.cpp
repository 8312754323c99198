// Rows and columns inserted, deleted, hidden, shown and filtered in the stand-in answer as the host's: cells,
// formats and the layout move with their lines, and shapes move and size with their cells as the host's
// "move and size with cells" pictures do, keeping their names. What the stand-in does not know it refuses.
// Also SpecialCells' areas as the host shapes them: rectangles where the cells form them.
#include <functional>

#include "add_in.h"
#include "object_model/sheet_extras.h"
#include "object_model/sheet_geometry.h"
#include "object_model/workbooks.h"

namespace korvel::test {
namespace {

class StandInLineChangesTest : public AddInTest {
 public:
  Worksheet* sheet() { return app()->active_sheet(); }
  SheetCells& cells() { return sheet()->cells(); }
  Shapes* shapes() { return sheet()->shapes(); }

 protected:
  int Hide(const std::wstring& address, bool hidden) {
    std::vector<OwnedVariant> args{OwnedVariant::Bool(hidden)};
    return addin.AutoWrapX((L"ActiveSheet.Range(" + address + L").Hidden").c_str(), nullptr, DISPATCH_PROPERTYPUT,
                           nullptr, true, &args, 0);
  }
  // A shape as the object model reads it: its Left, Top, Height and the address of its TopLeftCell.
  struct Seen {
    double left = -1, top = -1, height = -1;
    std::wstring cell;
  };
  Seen Read(Shape* shape) {
    Seen out;
    VARIANT s = VDisp(shape);
    const std::pair<const wchar_t*, double*> numbers[] = {{L"Left", &out.left}, {L"Top", &out.top},
                                                          {L"Height", &out.height}};
    for (const auto& [member, into] : numbers) {
      OwnedVariant v;
      if (addin.AutoWrapX(member, &s, 0, &v, true, nullptr, 0) == 0 && v.vt == VT_R4) *into = v.fltVal;
    }
    OwnedVariant address;
    if (addin.AutoWrapX(L"TopLeftCell.Address", &s, 0, &address, true, nullptr, 0) == 0) out.cell = TextOf(address);
    VariantClear(&s);
    return out;
  }
  bool Present(Shape* shape) {
    for (size_t i = 0; i < shapes()->size(); ++i)
      if (shapes()->At(i) == shape) return true;
    return false;
  }
};

// Placed shapes are two columns wide and three rows high (45 points) from their cell's corner.
TEST_F(StandInLineChangesTest, RowsInsertedAboveAShapeTakeItDownWithItsCells) {
  Shape* above = shapes()->Place(kPicture, 2, 2);
  Shape* at = shapes()->Place(kPicture, 3, 2);
  at->set_name(L"QRcodePrint $B$3");
  cells().Set(L"B3", CellValue(L"moves"));
  SetNumberFormat(sheet(), 3, 2, L"0.00");
  SetNumberFormat(sheet(), 2, 3, L"@");
  SetRowHidden(sheet(), 6, true);
  ASSERT_EQ(CallOnRange(L"3:4", L"Insert"), 0);
  // Two rows before row 3: what was in row 3 is in row 5 now, row 6 hidden is row 8.
  EXPECT_TRUE(cells().ValueAt(L"B5") == CellValue(L"moves"));
  EXPECT_TRUE(cells().ValueAt(L"B3").empty());
  EXPECT_EQ(NumberFormatAt(sheet(), 5, 2), L"0.00");
  EXPECT_EQ(NumberFormatAt(sheet(), 3, 3), L"@") << "inserted cells take the format above them";
  EXPECT_EQ(NumberFormatAt(sheet(), 3, 2), L"General");
  EXPECT_EQ(RowHeightOf(sheet(), 8), 0.0);
  EXPECT_EQ(RowHeightOf(sheet(), 6), 15.0);
  const Seen moved = Read(at);
  EXPECT_EQ(moved.top, 60.0);
  EXPECT_EQ(moved.left, 48.0);
  EXPECT_EQ(moved.cell, L"$B$5");
  EXPECT_EQ(at->name(), L"QRcodePrint $B$3") << "the host keeps a moved shape's name";
  // The shape above starts in row 2 and reaches into row 4: it grows by the rows inserted inside it.
  const Seen grown = Read(above);
  EXPECT_EQ(grown.top, 15.0);
  EXPECT_EQ(grown.height, 45.0 + 30.0);
  // Columns the same way, through EntireColumn.
  ASSERT_EQ(CallOnRange(L"A1", L"EntireColumn.Insert"), 0);
  EXPECT_EQ(Read(at).cell, L"$C$5");
  EXPECT_TRUE(cells().ValueAt(L"C5") == CellValue(L"moves"));
  EXPECT_EQ(shapes()->size(), 2u);
  EXPECT_EQ(shapes()->deleted(), 0);
}

TEST_F(StandInLineChangesTest, DeletedRowsTakeTheShapesWhollyWithinThemAndShrinkTheOthers) {
  Shape* below = shapes()->Place(kPicture, 6, 2);                          // rows 6 to 8
  Shape* starting = shapes()->Place(kPicture, 3, 2);                       // rows 3 to 5
  Shape* within = shapes()->Place(kPicture, 3, 4);                         // rows 3 to 5, in the deleted rows
  Shape* over = shapes()->Place(kPicture, 2, 6);                           // rows 2 to 4, over the deleted rows
  below->set_name(L"QRcodePrint $B$6");
  cells().Set(L"B6", CellValue(1.0));
  ASSERT_EQ(CallOnRange(L"3:5", L"Delete"), 0);
  EXPECT_FALSE(Present(within)) << "a move-and-size shape wholly within deleted rows goes with them";
  EXPECT_FALSE(Present(starting));
  EXPECT_EQ(shapes()->deleted(), 0) << "no Delete of a shape was called";
  const Seen up = Read(below);
  EXPECT_EQ(up.top, 30.0);
  EXPECT_EQ(up.cell, L"$B$3");
  EXPECT_EQ(up.height, 45.0);
  EXPECT_EQ(below->name(), L"QRcodePrint $B$6");
  EXPECT_TRUE(cells().ValueAt(L"B3") == CellValue(1.0));
  // Over rows 2 to 4, of which 3 and 4 went: it keeps row 2's part.
  const Seen cut = Read(over);
  EXPECT_EQ(cut.top, 15.0);
  EXPECT_EQ(cut.height, 15.0);
}

// A picture whose top lies 5 points into a deleted row comes to the start of the row that followed, and
// loses the part it had in the deleted row.
TEST_F(StandInLineChangesTest, ACornerInADeletedRowComesToTheNextRowsStart) {
  Shape* picture = shapes()->Place(kPicture, 1, 1);
  ASSERT_EQ(CallOnRange(L"1:1", L"Delete"), 0);  // rows 1 to 3: it keeps rows 2 and 3
  EXPECT_EQ(Read(picture).height, 30.0);
  // Its top corner now lies at the start of row 1; delete row 2, below it.
  ASSERT_EQ(CallOnRange(L"2:2", L"EntireRow.Delete"), 0);
  EXPECT_EQ(Read(picture).top, 0.0);
  EXPECT_EQ(Read(picture).height, 15.0);
  // Columns the same way: columns A and B under it, of which B goes, leave it one column wide.
  EXPECT_EQ(picture->width(), 96.0);
  ASSERT_EQ(CallOnRange(L"B:B", L"Delete"), 0);
  EXPECT_EQ(picture->width(), 48.0);
  EXPECT_EQ(picture->left(), 0.0);
  ASSERT_EQ(CallOnRange(L"A:A", L"EntireColumn.Delete"), 0);
  EXPECT_FALSE(Present(picture)) << "wholly within the deleted column";
}

TEST_F(StandInLineChangesTest, HiddenAndFilteredRowsMoveAndSizeTheShapesAndShowingBringsThemBack) {
  Shape* in_row_3 = shapes()->Place(kPicture, 3, 2);  // rows 3 to 5
  Shape* in_row_6 = shapes()->Place(kPicture, 6, 2);  // rows 6 to 8
  ASSERT_EQ(Hide(L"3:3", true), 0);
  Seen seen = Read(in_row_3);
  EXPECT_EQ(seen.top, 30.0);
  EXPECT_EQ(seen.height, 30.0);
  EXPECT_EQ(seen.cell, L"$B$4") << "the first shown cell under its corner";
  EXPECT_EQ(Read(in_row_6).top, 60.0);
  ASSERT_EQ(Hide(L"3:3", false), 0);
  seen = Read(in_row_3);
  EXPECT_EQ(seen.top, 30.0);
  EXPECT_EQ(seen.height, 45.0);
  EXPECT_EQ(seen.cell, L"$B$3");
  EXPECT_EQ(Read(in_row_6).top, 75.0);
  // A filter hides rows 4 and 6, then another shows them and hides rows 3, 5 and 7.
  const wchar_t* regions[] = {L"Region", L"North", L"South", L"North", L"South", L"North"};
  for (LONG r = 0; r < 6; ++r) cells().SetValue(2 + r, 1, CellValue(regions[r]));
  FilterTable(sheet(), Area{2, 1, 7, 2}, 1, [](const CellValue& v) { return v.text == L"North"; });
  EXPECT_EQ(Read(in_row_6).top, 60.0);
  EXPECT_EQ(Read(in_row_6).cell, L"$B$7");
  EXPECT_EQ(Read(in_row_3).height, 30.0);
  FilterTable(sheet(), Area{2, 1, 7, 2}, 1, [](const CellValue& v) { return v.text == L"South"; });
  EXPECT_EQ(Read(in_row_3).top, 30.0);
  EXPECT_EQ(Read(in_row_3).cell, L"$B$4");
  EXPECT_EQ(Read(in_row_6).top, 45.0);
  EXPECT_EQ(Read(in_row_6).cell, L"$B$6");
  // A column of zero width under a shape's corner.
  ASSERT_EQ(Hide(L"B:B", true), 0);
  EXPECT_EQ(Read(in_row_6).left, 48.0);
  EXPECT_EQ(Read(in_row_6).cell, L"$C$6");
  EXPECT_EQ(shapes()->size(), 2u);
}

TEST_F(StandInLineChangesTest, WhatTheStandInDoesNotKnowItRefuses) {
  cells().Set(L"A1", CellValue(1.0));
  const struct {
    const char* what;
    std::function<void(StandInLineChangesTest&)> arrange;
    const wchar_t* address;
    const wchar_t* member;
  } cases[] = {
      {"part of a row", nullptr, L"B3:C3", L"Insert"},
      {"part of a column", nullptr, L"B3:B9", L"Delete"},
      {"several areas", nullptr, L"3:3,5:5", L"Delete"},
      {"a protected sheet", [](StandInLineChangesTest& t) { SetContentsProtected(t.sheet(), true); }, L"3:3",
       L"Insert"},
      {"a sheet with a formula",
       [](StandInLineChangesTest& t) { t.cells().SetFormula(L"C9", L"=A1", CellValue(1.0)); }, L"3:3", L"Delete"},
      {"a row inserted after a hidden row", [](StandInLineChangesTest& t) { SetRowHidden(t.sheet(), 2, true); },
       L"3:3", L"Insert"},
      {"a cell pushed off the sheet's last row",
       [](StandInLineChangesTest& t) { t.cells().SetValue(kSheetRows, 1, CellValue(2.0)); }, L"3:3", L"Insert"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartAfresh();
    cells().Set(L"A5", CellValue(5.0));
    Shape* shape = shapes()->Place(kPicture, 5, 1);
    if (c.arrange) c.arrange(*this);
    EXPECT_EQ(CallOnRange(c.address, c.member), DISP_E_EXCEPTION);
    EXPECT_TRUE(cells().ValueAt(L"A5") == CellValue(5.0));
    EXPECT_EQ(shape->top(), RowTop(sheet(), 5));
    EXPECT_EQ(shape->anchor_row(), 5);
  }
  StartAfresh();
  std::vector<OwnedVariant> from_below{OwnedVariant::I4(-4121), OwnedVariant::I4(1)};  // Shift, CopyOrigin
  EXPECT_EQ(CallOnRange(L"3:3", L"Insert", std::move(from_below)), DISP_E_EXCEPTION);
}

// The host's areas of SpecialCells: a block of the cells of a kind is one rectangle; where they form no
// rectangle, each row's runs, a run joined to the one right above it when both span the same columns.
TEST_F(StandInLineChangesTest, SpecialCellsGivesRectanglesWhereTheCellsFormThem) {
  const struct {
    const char* what;
    std::vector<const wchar_t*> constants;
    const wchar_t* range;
    const wchar_t* address;
  } cases[] = {
      {"a block", {L"A1:C3"}, L"A1:D4", L"$A$1:$C$3"},
      {"a block with a hole", {L"A1:C1", L"A2", L"C2", L"A3:C3"}, L"A1:D4", L"$A$1:$C$1,$A$2,$C$2,$A$3:$C$3"},
      {"a block and a narrower one under it", {L"A1:B2", L"A3:A4"}, L"A1:D4", L"$A$1:$B$2,$A$3:$A$4"},
      {"two columns side by side", {L"A1:A3", L"C1:C3"}, L"A1:D4", L"$A$1:$A$3,$C$1:$C$3"},
      {"an empty row between", {L"A1:B1", L"A3:B3"}, L"A1:D4", L"$A$1:$B$1,$A$3:$B$3"},
      {"within the range only", {L"A1:C3"}, L"B2:D4", L"$B$2:$C$3"},
      {"one cell: the used range", {L"B2:C5", L"E2:E3"}, L"H9", L"$B$2:$C$5,$E$2:$E$3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartAfresh();
    for (const wchar_t* block : c.constants) cells().Set(block, CellValue(L"7"));
    cells().SetFormula(L"D1", L"=1", CellValue(1.0));  // a formula beside them is no constant
    std::vector<OwnedVariant> args{OwnedVariant::Text(c.range)};
    OwnedVariant range;
    ASSERT_EQ(addin.AutoWrapX(L"ActiveSheet.Range", nullptr, 0, &range, true, &args, 0), 0);
    OwnedVariant found;
    VARIANT constants = VI4(2);
    ASSERT_EQ(addin.AutoWrap(DISPATCH_METHOD, &found, range.pdispVal, L"SpecialCells", 1, constants), S_OK);
    OwnedVariant address;
    ASSERT_EQ(addin.AutoWrap(DISPATCH_PROPERTYGET, &address, found.pdispVal, L"Address", 0), S_OK);
    EXPECT_EQ(TextOf(address), c.address);
  }
}

}  // namespace
}  // namespace korvel::test
