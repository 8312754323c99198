// QR pictures stay with their cells: rows inserted or deleted above pictured cells, rows hidden and shown,
// columns narrowed to nothing and filters changed between calculations move the pictures with their cells
// (and keep their names, as the host does). A calculation replaces only pictures lying at its cell's corner:
// the one named for the cell and those left there by cells that moved away; every other shape stays, whatever
// its name. The whole shape list is compared after each calculation.
#include <functional>

#include "object_model/sheet_geometry.h"
#include "qr_picture_support.h"

namespace korvel::test {
namespace {

// A shape as the test expects it: its name and the cell whose corner it lies at (row and column).
struct Expected {
  std::wstring name;
  LONG row, column;
};

class QrPictureMovesTest : public QrPictureTest {
 protected:
  // The sheet's shapes in the collection's order, each as its name and the cell whose corner it lies at
  // (0, 0 when it lies at no cell's corner).
  std::vector<Expected> ShapeList() {
    std::vector<Expected> out;
    for (size_t i = 0; i < shapes()->size(); ++i) {
      Shape* s = shapes()->At(i);
      const LONG row = s->top() == RowTop(sheet(), s->anchor_row()) ? s->anchor_row() : 0;
      const LONG column = s->left() == ColumnLeft(sheet(), s->anchor_column()) ? s->anchor_column() : 0;
      out.push_back({s->name(), row, column});
    }
    return out;
  }
  void ExpectShapes(const std::vector<Expected>& expected) {
    const std::vector<Expected> seen = ShapeList();
    ASSERT_EQ(seen.size(), expected.size()) << Describe(seen);
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].name, expected[i].name) << i << ": " << Describe(seen);
      EXPECT_EQ(seen[i].row, expected[i].row) << i << ": " << Describe(seen);
      EXPECT_EQ(seen[i].column, expected[i].column) << i << ": " << Describe(seen);
    }
  }
  static std::string Describe(const std::vector<Expected>& shapes) {
    std::string out;
    for (const Expected& e : shapes)
      out += std::string(e.name.begin(), e.name.end()) + "@" + std::to_string(e.row) + "," +
             std::to_string(e.column) + " ";
    return out;
  }
  void PrintOk(const std::wstring& cell, std::vector<XLOPER12> args = {}) {
    const auto result = Print(cell, L"Hi " + cell, std::move(args));
    EXPECT_FALSE(result.null) << std::string(cell.begin(), cell.end());
  }
};

// B3's picture goes down to B4 with its row and keeps the name "QRcodePrint $B$3". A formula typed into the
// new B3 must not take it: B4 (the old B3's formula) replaces it when it is calculated. A user's picture that
// bears the add-in's name for B3 but lies at D8 is never the function's, nor are a user's pictures at B6 and
// at the new B3 (B3's pictures are named, so an unnamed one there is no old picture of the add-in's).
TEST_F(QrPictureMovesTest, RowsInsertedAbovePicturedCells) {
  PrintOk(L"B3");
  PrintOk(L"B5");
  shapes()->Place(kPicture, 5, 2)->set_name(L"Logo");
  shapes()->Place(kPicture, 7, 4)->set_name(L"QRcodePrint $B$3");
  shapes()->Place(kChart, 3, 2)->set_name(L"Chart at B3");
  ASSERT_EQ(CallOnRange(L"3:3", L"Insert"), 0);
  // The user puts a picture of their own at the new B3, then types a formula there.
  shapes()->Place(kPicture, 3, 2)->set_name(L"Mine");
  ExpectShapes({{L"QRcodePrint $B$3", 4, 2},
                {L"QRcodePrint $B$5", 6, 2},
                {L"Logo", 6, 2},
                {L"QRcodePrint $B$3", 8, 4},
                {L"Chart at B3", 4, 2},
                {L"Mine", 3, 2}});

  PrintOk(L"B3");
  ExpectShapes({{L"QRcodePrint $B$3", 4, 2},
                {L"QRcodePrint $B$5", 6, 2},
                {L"Logo", 6, 2},
                {L"QRcodePrint $B$3", 8, 4},
                {L"Chart at B3", 4, 2},
                {L"Mine", 3, 2},
                {L"QRcodePrint $B$3", 3, 2}});
  PrintOk(L"B4");  // the old B3, moved down
  ExpectShapes({{L"QRcodePrint $B$5", 6, 2},
                {L"Logo", 6, 2},
                {L"QRcodePrint $B$3", 8, 4},
                {L"Chart at B3", 4, 2},
                {L"Mine", 3, 2},
                {L"QRcodePrint $B$3", 3, 2},
                {L"QRcodePrint $B$4", 4, 2}});
  PrintOk(L"B6");  // the old B5
  ExpectShapes({{L"Logo", 6, 2},
                {L"QRcodePrint $B$3", 8, 4},
                {L"Chart at B3", 4, 2},
                {L"Mine", 3, 2},
                {L"QRcodePrint $B$3", 3, 2},
                {L"QRcodePrint $B$4", 4, 2},
                {L"QRcodePrint $B$6", 6, 2}});
  // Calculated again, each cell replaces its own picture only.
  for (const wchar_t* cell : {L"B6", L"B3", L"B4"}) PrintOk(cell);
  ExpectShapes({{L"Logo", 6, 2},
                {L"QRcodePrint $B$3", 8, 4},
                {L"Chart at B3", 4, 2},
                {L"Mine", 3, 2},
                {L"QRcodePrint $B$6", 6, 2},
                {L"QRcodePrint $B$3", 3, 2},
                {L"QRcodePrint $B$4", 4, 2}});
  EXPECT_EQ(shapes()->deleted(), 5);
  EXPECT_TRUE(temp->Files().empty());
}

// Pictures 40 points high reach from their row into the next two. Deleting row 3 shrinks B3's picture to
// the new row 3, where B4's picture comes too; B5's and B6's come to B4 and B5 with their formulas. Each cell
// calculated again (from the bottom up) replaces the pictures at its corner, its own shrunk one and the one
// left there by the cell below, and takes nothing from its neighbours.
TEST_F(QrPictureMovesTest, ARowDeletedAbovePicturedCells) {
  const auto tall = [] {
    std::vector<XLOPER12> a(8, XMissing());
    a[6] = XNum(40);
    a[7] = XNum(40);
    return a;
  };
  for (const wchar_t* cell : {L"B3", L"B4", L"B5", L"B6"}) PrintOk(cell, tall());
  shapes()->Place(kChart, 4, 2)->set_name(L"Chart at B4");
  ASSERT_EQ(CallOnRange(L"3:3", L"EntireRow.Delete"), 0);
  ExpectShapes({{L"QRcodePrint $B$3", 3, 2},
                {L"QRcodePrint $B$4", 3, 2},
                {L"QRcodePrint $B$5", 4, 2},
                {L"QRcodePrint $B$6", 5, 2},
                {L"Chart at B4", 3, 2}});
  EXPECT_EQ(shapes()->At(0)->height(), 25.0) << "the part in the deleted row went";

  PrintOk(L"B5", tall());
  ExpectShapes({{L"QRcodePrint $B$3", 3, 2},
                {L"QRcodePrint $B$4", 3, 2},
                {L"QRcodePrint $B$5", 4, 2},
                {L"Chart at B4", 3, 2},
                {L"QRcodePrint $B$5", 5, 2}});
  PrintOk(L"B4", tall());
  ExpectShapes({{L"QRcodePrint $B$3", 3, 2},
                {L"QRcodePrint $B$4", 3, 2},
                {L"Chart at B4", 3, 2},
                {L"QRcodePrint $B$5", 5, 2},
                {L"QRcodePrint $B$4", 4, 2}});
  PrintOk(L"B3", tall());
  ExpectShapes({{L"Chart at B4", 3, 2},
                {L"QRcodePrint $B$5", 5, 2},
                {L"QRcodePrint $B$4", 4, 2},
                {L"QRcodePrint $B$3", 3, 2}});
  EXPECT_EQ(shapes()->deleted(), 4);
}

// Columns the same way: a column inserted before B takes B2's and C2's pictures to C2 and D2.
TEST_F(QrPictureMovesTest, AColumnInsertedBeforePicturedCells) {
  PrintOk(L"B2");
  PrintOk(L"C2");
  ASSERT_EQ(CallOnRange(L"B:B", L"Insert"), 0);
  ExpectShapes({{L"QRcodePrint $B$2", 2, 3}, {L"QRcodePrint $C$2", 2, 4}});
  PrintOk(L"B2");  // typed into the new column
  ExpectShapes({{L"QRcodePrint $B$2", 2, 3}, {L"QRcodePrint $C$2", 2, 4}, {L"QRcodePrint $B$2", 2, 2}});
  PrintOk(L"C2");
  ExpectShapes({{L"QRcodePrint $C$2", 2, 4}, {L"QRcodePrint $B$2", 2, 2}, {L"QRcodePrint $C$2", 2, 3}});
  PrintOk(L"D2");
  ExpectShapes({{L"QRcodePrint $B$2", 2, 2}, {L"QRcodePrint $C$2", 2, 3}, {L"QRcodePrint $D$2", 2, 4}});
  EXPECT_EQ(shapes()->deleted(), 2);
}

// A picture that bears the add-in's name lies elsewhere: its own cell's, or a user's that happens to bear such
// a name. Neither goes; and a cell whose pictures are named leaves a user's unnamed picture at it alone.
TEST_F(QrPictureMovesTest, PicturesElsewhereStayWhateverTheirNames) {
  shapes()->Place(kPicture, 9, 3)->set_name(L"QRcodePrint $B$2");
  shapes()->Place(kPicture, 2, 5)->set_name(L"qrcodeprint $b$2");
  PrintOk(L"B2");
  shapes()->Place(kPicture, 2, 2)->set_name(L"Picture of mine");
  PrintOk(L"B2");
  PrintOk(L"B2");
  ExpectShapes({{L"QRcodePrint $B$2", 9, 3},
                {L"qrcodeprint $b$2", 2, 5},
                {L"Picture of mine", 2, 2},
                {L"QRcodePrint $B$2", 2, 2}});
  EXPECT_EQ(shapes()->deleted(), 2);
}

// The layouts of the workbook-data cases, changed between calculations: each calling cell ends every run with
// exactly one picture named for it at its corner, nothing that lay at no calling cell's corner goes, no
// picture of the add-in's left behind by a cell that moved away stays at a calling cell's corner, and the
// users' charts at the calling cells all stay.
struct ChangingLayoutCase {
  const char* what;
  std::function<void(Worksheet*)> first, second, third;  // the layout of each run
  std::vector<std::pair<LONG, LONG>> cells;
};

void Regions(Worksheet* s) {
  const wchar_t* regions[] = {L"Region", L"North", L"South", L"South", L"North", L"West"};
  for (LONG r = 0; r < 6; ++r) s->cells().SetValue(2 + r, 1, CellValue(regions[r]));
}

void Filter(Worksheet* s, const wchar_t* shown_a, const wchar_t* shown_b) {
  FilterTable(s, Area{2, 1, 7, 2}, 1, [shown_a, shown_b](const CellValue& v) {
    return v.text == shown_a || v.text == shown_b;
  });
}

TEST_F(QrPictureMovesTest, LayoutsChangedBetweenCalculationsKeepOnePicturePerCell) {
  const ChangingLayoutCase cases[] = {
      {"a hidden row shown and hidden again", [](Worksheet* s) { SetRowHidden(s, 3, true); },
       [](Worksheet* s) { SetRowHidden(s, 3, false); }, [](Worksheet* s) { SetRowHidden(s, 3, true); },
       {{2, 2}, {3, 2}, {4, 2}}},
      {"two hidden rows, one shown", [](Worksheet* s) {
         SetRowHidden(s, 3, true);
         SetRowHidden(s, 4, true);
       },
       [](Worksheet* s) { SetRowHidden(s, 4, false); }, [](Worksheet* s) { SetRowHidden(s, 4, true); },
       {{3, 2}, {4, 2}, {5, 2}}},
      {"a column of zero width widened and narrowed again", [](Worksheet* s) { SetColumnHidden(s, 2, true); },
       [](Worksheet* s) { SetColumnHidden(s, 2, false); }, [](Worksheet* s) { SetColumnHidden(s, 2, true); },
       {{2, 1}, {2, 2}, {2, 3}}},
      {"a table filtered for North, then South and West, then for all",
       [](Worksheet* s) {
         Regions(s);
         Filter(s, L"North", L"North");
       },
       [](Worksheet* s) { Filter(s, L"South", L"West"); }, [](Worksheet* s) { ClearFilter(s); },
       {{3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}}},
      {"a table filtered for South, then North, then South again",
       [](Worksheet* s) {
         Regions(s);
         Filter(s, L"South", L"South");
       },
       [](Worksheet* s) { Filter(s, L"North", L"North"); }, [](Worksheet* s) { Filter(s, L"South", L"South"); },
       {{3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}}},
  };
  for (const ChangingLayoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    FreshHost();
    std::vector<Shape*> charts;
    for (int run = 1; run <= 3; ++run) {
      SCOPED_TRACE(run);
      (run == 1 ? c.first : run == 2 ? c.second : c.third)(sheet());
      // Where each calling cell's corner lies in this run's layout, and what lay elsewhere before it.
      std::vector<std::pair<double, double>> corners;
      for (const auto& [row, column] : c.cells) corners.emplace_back(ColumnLeft(sheet(), column), RowTop(sheet(), row));
      auto at_a_corner = [&corners](Shape* s) {
        for (const auto& [left, top] : corners)
          if (s->left() == left && s->top() == top) return true;
        return false;
      };
      std::vector<Shape*> elsewhere;
      for (size_t k = 0; k < shapes()->size(); ++k)
        if (!at_a_corner(shapes()->At(k))) elsewhere.push_back(shapes()->At(k));
      for (size_t k = 0; k < c.cells.size(); ++k) {
        const size_t i = run == 2 ? c.cells.size() - 1 - k : k;
        PrintOk(A1Address(c.cells[i].first, c.cells[i].second));
      }
      auto present = [this](Shape* s) {
        for (size_t k = 0; k < shapes()->size(); ++k)
          if (shapes()->At(k) == s) return true;
        return false;
      };
      for (Shape* s : elsewhere) EXPECT_TRUE(present(s)) << "a shape at no calling cell's corner went";
      for (Shape* s : charts) EXPECT_TRUE(present(s)) << "a user's chart went";
      for (size_t i = 0; i < c.cells.size(); ++i) {
        const std::wstring address = A1Address(c.cells[i].first, c.cells[i].second);
        size_t own = 0;
        for (size_t k = 0; k < shapes()->size(); ++k) {
          Shape* s = shapes()->At(k);
          if (s->name() == L"QRcodePrint " + address && s->left() == corners[i].first && s->top() == corners[i].second)
            ++own;
        }
        EXPECT_EQ(own, 1u) << std::string(address.begin(), address.end());
      }
      // An add-in picture at a calling cell's corner belongs to a cell that lies there.
      for (size_t k = 0; k < shapes()->size(); ++k) {
        Shape* s = shapes()->At(k);
        if (s->type() != kPicture || !at_a_corner(s)) continue;
        bool claimed = false;
        for (size_t i = 0; i < c.cells.size(); ++i)
          claimed = claimed || (s->name() == L"QRcodePrint " + A1Address(c.cells[i].first, c.cells[i].second) &&
                                s->left() == corners[i].first && s->top() == corners[i].second);
        EXPECT_TRUE(claimed) << std::string(s->name().begin(), s->name().end()) << " left behind at a calling cell";
      }
      if (run == 1)
        for (const auto& [row, column] : c.cells) charts.push_back(shapes()->Place(kChart, row, column));
    }
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(temp->Files().empty());
  }
}

}  // namespace
}  // namespace korvel::test
