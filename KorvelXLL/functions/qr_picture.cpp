// The QR-code picture in a cell: the server's VBA object draws the symbol into a PNG file, the host's object
// model puts it on the sheet at the calling cell in place of the cell's previous picture, and the file goes
// again. The cell shows its own text.
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "host/auto_wrap.h"
#include "host/host_state.h"
#include "host/xl_records.h"
#include "startup/exports.h"

using namespace korvel::xll;

namespace {

constexpr LONG kPictureShape = 13;  // the host's msoPicture
constexpr LONG kPngFormat = 4;

// Arguments 2 to 9 as the server and AddPicture take them.
struct PictureNumbers {
  long long size_pixel = 4, red = 0, green = 0, blue = 0, version = 0, level = 1;
  long long width = -1, height = -1;
};

// A number truncated toward zero, an integer widened, anything else (a number stored as text included) the
// default. Numbers beyond the 64-bit range are saturated: the server or the host then refuses them, where a
// plain conversion would be undefined.
long long IntegerArgument(const XLOPER12* value, long long fallback) {
  if (!value) return fallback;
  switch (value->xltype & ~(xlbitXLFree | xlbitDLLFree)) {
    case xltypeInt:
      return value->val.w;
    case xltypeNum: {
      const double d = value->val.num;
      constexpr double kTwoTo63 = 9223372036854775808.0;
      if (std::isnan(d)) return fallback;
      if (d >= kTwoTo63) return std::numeric_limits<long long>::max();
      if (d <= -kTwoTo63) return std::numeric_limits<long long>::min();
      return static_cast<long long>(d);
    }
    default:
      return fallback;
  }
}

OwnedVariant Holding(IDispatch* object) {
  OwnedVariant o;
  o.vt = VT_DISPATCH;
  o.pdispVal = object;
  object->AddRef();
  return o;
}

// One quiet call of `path` on `object` (null: the Application).
bool Call(const wchar_t* path, VARIANT* object, VARIANT* result, std::vector<OwnedVariant>* args = nullptr) {
  return AutoWrapX(path, object, 0, result, true, args, 0) == 0;
}

// A member that must give an object: any other result (the Caller outside a calculation is an error value)
// is a failure, since its bits must never be taken for an object.
bool CallForObject(const wchar_t* path, VARIANT* object, OwnedVariant& result,
                   std::vector<OwnedVariant>* args = nullptr) {
  return Call(path, object, &result, args) && result.vt == VT_DISPATCH && result.pdispVal;
}

bool CallForInteger(const wchar_t* path, VARIANT* object, LONG& out) {
  OwnedVariant value;
  if (!Call(path, object, &value)) return false;
  OwnedVariant integer;
  if (FAILED(VariantChangeType(&integer, &value, 0, VT_I4))) return false;
  out = integer.lVal;
  return true;
}

// Addresses compared as variants: the same type and equal by the user's locale, case and every character
// counting; two nulls are equal.
bool SameAddress(VARIANT& a, VARIANT& b) {
  if (a.vt != b.vt) return false;
  if (a.vt == VT_NULL) return true;
  return VarCmp(&a, &b, LOCALE_USER_DEFAULT, 0) == static_cast<HRESULT>(VARCMP_EQ);
}

// Every picture the function inserts carries a name of its own: this prefix and the calling cell's address
// ("QRcodePrint $B$3"). The host keeps the name when the picture moves with its cells (rows or columns
// inserted, deleted, hidden or filtered), so a name alone does not say where a picture lies or whose it is now.
constexpr wchar_t kPictureNamePrefix[] = L"QRcodePrint ";
constexpr size_t kPrefixLength = std::size(kPictureNamePrefix) - 1;

bool CallForText(const wchar_t* path, VARIANT* object, std::wstring& out) {
  OwnedVariant value;
  if (!Call(path, object, &value) || value.vt != VT_BSTR) return false;
  out.assign(value.bstrVal, SysStringLen(value.bstrVal));
  return true;
}

// The host compares shape names without regard to case.
bool SameName(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

bool Near(VARIANT& a, VARIANT& b) {
  OwnedVariant x, y;
  if (FAILED(VariantChangeType(&x, &a, 0, VT_R8)) || FAILED(VariantChangeType(&y, &b, 0, VT_R8))) return false;
  // A shape's position is a Single, the cell's a Double: half a point covers the rounding and no row is lower.
  return std::fabs(x.dblVal - y.dblVal) < 0.5;
}

// Where a cell's picture is placed: the cell's Left and Top, which for a cell in a hidden row or a column of
// no width are those of the next shown cell.
struct Corner {
  OwnedVariant left, top;
};

bool CornerOf(OwnedVariant& object, Corner& out) {
  return Call(L"Left", &object, &out.left) && Call(L"Top", &object, &out.top);
}

bool LiesAt(Corner& a, Corner& b) { return Near(a.left, b.left) && Near(a.top, b.top); }

// What a picture lying at the calling cell's corner is to this calculation.
enum class Claim {
  kOwn,         // named for the calling cell
  kLeftBehind,  // the add-in's, named for a cell that no longer lies here: it came with rows or columns
  kNeighbours,  // the add-in's, named for another cell that lies here too (a hidden row's, a narrow column's)
  kUnnamed,     // no name of the add-in's: a user's picture, or one from before pictures were named
};

// False only when a host call failed.
bool ClaimOf(OwnedVariant& cell, Corner& here, const std::wstring& name, const std::wstring& own_name, Claim& out) {
  out = Claim::kUnnamed;
  if (SameName(name, own_name)) {
    out = Claim::kOwn;
    return true;
  }
  if (name.size() <= kPrefixLength || !SameName(name.substr(0, kPrefixLength), kPictureNamePrefix)) return true;
  std::vector<OwnedVariant> address;
  address.push_back(OwnedVariant::Text(name.c_str() + kPrefixLength));
  OwnedVariant named_cell;
  // A name whose rest is no address is not one of the function's names.
  if (!CallForObject(L"Worksheet.Range", &cell, named_cell, &address)) return true;
  Corner its;
  if (!CornerOf(named_cell, its)) return false;
  out = LiesAt(its, here) ? Claim::kNeighbours : Claim::kLeftBehind;
  return true;
}

// Deletes the calling cell's previous pictures among those lying at its corner, and no other shape: the
// picture named for the cell and every picture of the add-in's that was left there by cells that moved away.
// When there is neither, and no picture anywhere on the sheet bears the cell's name (a workbook saved before
// pictures were named), the first unnamed picture there whose top-left cell is the calling cell goes; once
// the cell's pictures are named, an unnamed picture at it is a user's. A picture elsewhere is not this
// calculation's whatever its name (after rows were inserted above it, the picture named for this address
// belongs to the cell that moved down with it), and a picture that a cell lying at the same corner is named
// for is that cell's. Charts, buttons and other shapes always stay.
bool DeleteOldPictures(OwnedVariant& cell, Corner& here, OwnedVariant& shapes, OwnedVariant& anchor_address,
                       const std::wstring& own_name) {
  LONG count = 0;
  if (!CallForInteger(L"Count", &shapes, count)) return false;
  std::vector<OwnedVariant> replaced;
  OwnedVariant unnamed_at_cell;
  bool named_for_cell = false;
  for (LONG i = 1; i <= count; ++i) {
    std::vector<OwnedVariant> index;
    index.push_back(OwnedVariant::I4(i));
    OwnedVariant shape;
    if (!CallForObject(L"Item", &shapes, shape, &index)) return false;
    LONG type = 0;
    if (!CallForInteger(L"Type", &shape, type)) return false;
    if (type != kPictureShape) continue;
    std::wstring name;
    if (!CallForText(L"Name", &shape, name)) return false;
    named_for_cell = named_for_cell || SameName(name, own_name);
    Corner its;
    if (!CornerOf(shape, its)) return false;
    if (!LiesAt(its, here)) continue;
    Claim claim = Claim::kUnnamed;
    if (!ClaimOf(cell, here, name, own_name, claim)) return false;
    if (claim == Claim::kOwn || claim == Claim::kLeftBehind) {
      replaced.push_back(std::move(shape));
      continue;
    }
    if (claim != Claim::kUnnamed || unnamed_at_cell.vt == VT_DISPATCH || !replaced.empty() || named_for_cell)
      continue;
    OwnedVariant address;
    if (!Call(L"TopLeftCell.Address", &shape, &address)) return false;
    if (SameAddress(address, anchor_address)) unnamed_at_cell = std::move(shape);
  }
  if (replaced.empty() && !named_for_cell && unnamed_at_cell.vt == VT_DISPATCH)
    replaced.push_back(std::move(unnamed_at_cell));
  for (OwnedVariant& shape : replaced)
    if (!Call(L"Delete", &shape, nullptr)) return false;
  return true;
}

// The server's picture of the text: the path of the PNG file it wrote, or empty. Only a non-empty text is a
// path: a server that answers with anything else has written nothing that could be inserted or deleted.
std::wstring DrawSymbol(const wchar_t* text, const PictureNumbers& n) {
  if (!pComServerDisp) return {};
  OwnedVariant server = Holding(pComServerDisp);
  std::vector<OwnedVariant> args;
  args.push_back(OwnedVariant::Text(text));
  args.push_back(OwnedVariant::Text(L""));
  args.push_back(OwnedVariant::I4(kPngFormat));
  for (long long v : {n.size_pixel, n.red, n.green, n.blue, n.version, n.level}) args.push_back(OwnedVariant::I8(v));
  OwnedVariant path;
  if (!Call(L"QRcodePrint", &server, &path, &args)) return {};
  if (path.vt != VT_BSTR || !path.bstrVal) return {};
  std::wstring out(path.bstrVal, SysStringLen(path.bstrVal));
  // A path cut short at a zero would name another file than the one the server wrote.
  if (out.empty() || out.find(L'\0') != std::wstring::npos) return {};
  return out;
}

XLOPER12* PlacePicture(const wchar_t* text, const PictureNumbers& n) {
  OwnedVariant caller;
  if (!CallForObject(L"Caller", nullptr, caller)) return nullptr;
  // An array formula's caller is its whole block, whose address no shape's one-cell anchor ever equals: the
  // picture belongs to the block's first cell.
  OwnedVariant cell;
  if (!CallForObject(L"Cells(1,1)", &caller, cell)) return nullptr;
  OwnedVariant address;
  if (!Call(L"Address", &cell, &address)) return nullptr;
  if (address.vt != VT_BSTR) return nullptr;
  const std::wstring own_name = kPictureNamePrefix + std::wstring(address.bstrVal, SysStringLen(address.bstrVal));
  OwnedVariant shapes;
  if (!CallForObject(L"Worksheet.Shapes", &cell, shapes)) return nullptr;
  Corner here;
  if (!CornerOf(cell, here)) return nullptr;
  if (!DeleteOldPictures(cell, here, shapes, address, own_name)) return nullptr;
  // An empty text clears the cell's picture and shows nothing.
  if (!*text) return nullptr;

  const std::wstring path = DrawSymbol(text, n);
  if (path.empty()) return nullptr;

  std::vector<OwnedVariant> picture;
  picture.push_back(OwnedVariant::Text(path.c_str()));
  picture.push_back(OwnedVariant::Bool(false));  // LinkToFile
  picture.push_back(OwnedVariant::Bool(true));   // SaveWithDocument
  picture.push_back(here.left);
  picture.push_back(here.top);
  picture.push_back(OwnedVariant::I8(n.width));
  picture.push_back(OwnedVariant::I8(n.height));
  OwnedVariant inserted;
  bool named = CallForObject(L"AddPicture", &shapes, inserted, &picture);
  if (named) {
    std::vector<OwnedVariant> name;
    name.push_back(OwnedVariant::Text(own_name.c_str()));
    named = AutoWrapX(L"Name", &inserted, DISPATCH_PROPERTYPUT, nullptr, true, &name, 0) == 0;
  }
  // The file is the add-in's as soon as the server returned it. A file that cannot be removed stays in
  // TEMP; the result still says whether the picture is on the sheet with its name.
  DeleteFileW(path.c_str());
  return named ? NewXLStr(text) : nullptr;
}

}  // namespace

extern "C" XLOPER12* __stdcall QRcodePrint(wchar_t* text, XLOPER12* size_pixel, XLOPER12* color_r,
                                           XLOPER12* color_g, XLOPER12* color_b, XLOPER12* version,
                                           XLOPER12* level, XLOPER12* width, XLOPER12* height) {
  try {
    PictureNumbers n;
    n.size_pixel = IntegerArgument(size_pixel, n.size_pixel);
    n.red = IntegerArgument(color_r, n.red);
    n.green = IntegerArgument(color_g, n.green);
    n.blue = IntegerArgument(color_b, n.blue);
    n.version = IntegerArgument(version, n.version);
    n.level = IntegerArgument(level, n.level);
    n.width = IntegerArgument(width, n.width);
    n.height = IntegerArgument(height, n.height);
    return PlacePicture(text ? text : L"", n);
  } catch (...) {
    return nullptr;
  }
}
