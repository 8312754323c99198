// The shapes of a worksheet: pictures inserted from files, and charts, form controls and autoshapes that a
// test places. A shape's top-left cell is the cell under its Left and Top in the sheet's layout
// (sheet_geometry.h): the first row and column there that are not hidden. Each shape has a Name, which a
// new shape gets as the host gives it ("Picture 3") and which can be put; two shapes may carry one name.
//
// Shapes move and size with their cells, as the host's pictures placed to "move and size with cells" do: the
// host keeps each of a shape's top-left and bottom-right corners as a cell and a distance into it (taken
// from the point where the shape was put), and works Left, Top, Width and Height out of them in the sheet's
// layout as it is now. So a shape goes down with its rows when rows are inserted above it, shrinks to nothing
// where its rows are hidden (a filter's too) and comes back when they are shown, and a corner in a row or
// column of no height or width lies where the next shown one starts. Rows or columns deleted under a corner
// bring it to the start of the line that follows them; a shape lying wholly within deleted rows or columns
// goes with them. Names stay whatever happens.
#pragma once

#include <string>
#include <vector>

#include "cells/cell_store.h"
#include "object_model/host_object.h"

namespace korvel::standin {

class Worksheet;
class Shapes;

// The host's shape types (MsoShapeType) that the tests meet.
enum ShapeType : LONG {
  kAutoShape = 1,
  kChart = 3,
  kFormControl = 8,
  kPicture = 13,
};

// One corner of a shape as the host anchors it: a cell (row and column counted from 1) and the distance in
// points from that cell's top-left corner. A distance beyond a line's size counts as its size.
struct ShapeCorner {
  LONG row = 1, column = 1;
  double row_offset = 0, column_offset = 0;
};

class Shape : public HostObject {
 public:
  Shape(Shapes* owner, Worksheet* sheet, LONG type, std::wstring name, double left, double top, double width,
        double height);
  LONG type() const { return type_; }
  const std::wstring& name() const { return name_; }
  void set_name(std::wstring name) { name_ = std::move(name); }
  // Where the shape lies now, in points, from its corners in the sheet's layout.
  double left() const;
  double top() const;
  double width() const;
  double height() const;
  // The bytes of the file a picture was made from, read when it was inserted.
  const std::string& bytes() const { return bytes_; }
  // Width and height from the header of the picture's bytes; false when they are no PNG.
  bool PngSize(unsigned long& width, unsigned long& height) const;
  void set_bytes(std::string bytes) { bytes_ = std::move(bytes); }
  // Row and column of the cell under the shape's top-left corner, counted from 1.
  LONG anchor_row() const;
  LONG anchor_column() const;

 private:
  friend class Shapes;
  // Its corners after `shift`; false when the shape lay wholly within deleted lines and goes with them.
  bool Shift(const LineShift& shift);

  Shapes* owner_;  // null once deleted or once the collection is gone
  Worksheet* sheet_;
  LONG type_;
  std::wstring name_;
  ShapeCorner from_, to_;
  std::string bytes_;
};

class Shapes : public HostObject {
 public:
  explicit Shapes(Worksheet* sheet);
  ~Shapes() override;

  size_t size() const { return items_.size(); }
  Shape* At(size_t index) const { return index < items_.size() ? static_cast<Shape*>(items_[index].get()) : nullptr; }
  // Places a shape of any type with its top-left corner on the cell's top-left corner (in the sheet's layout).
  Shape* Place(LONG type, LONG row, LONG column);
  // Shapes whose top-left cell is that cell, in the collection's order.
  std::vector<Shape*> At(LONG row, LONG column) const;
  // How many shapes Delete removed so far (not those that went with deleted rows or columns).
  int deleted() const { return deleted_; }
  // Every shape's corners follow rows or columns inserted or deleted; shapes lying wholly within deleted
  // ones leave the collection.
  void Shift(const LineShift& shift);

  // AddPicture keeps each file it read open, without letting others delete it, until the collection is
  // reset or the test lets go: a host that still holds the picture's file.
  void set_hold_files(bool hold) { hold_files_ = hold; }
  void ReleaseHeldFiles();

 private:
  friend class Shape;
  HRESULT AddPicture(Call& call);
  Shape* Append(korvel::ComPtr<HostObject> shape);
  void Remove(Shape* shape);
  void Drop(size_t index);
  std::wstring NextName(LONG type);

  Worksheet* sheet_;
  std::vector<korvel::ComPtr<HostObject>> items_;
  int made_ = 0;
  int deleted_ = 0;
  bool hold_files_ = false;
  std::vector<HANDLE> held_;
};

// The stand-in's standard cell: 48 points wide, 15 points high (sheet_geometry.h lays out the rest).
constexpr double kCellWidth = 48.0;
constexpr double kCellHeight = 15.0;

}  // namespace korvel::standin
