// Names that open like files but are devices (NUL, CON, a pipe, a serial port), given to every member that
// reads a file by name. Each must fail as a file that cannot be opened fails, with that member's own error,
// before its first read, and leave registers, results and output files as they were. Reading the pipe or
// the serial port waits for ever, so each call runs with a time limit.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "csv_test_support.h"
#include "device_names.h"

namespace korvel::test {
namespace {

constexpr LONG kUntouchedRows = -7;
const char kStillReading[] = "the call was still reading the device after the time limit";

class DeviceNames : public ::testing::TestWithParam<Device> {
 protected:
  void SetUp() override {
    DeviceName probe(GetParam());
    if (!probe.missing().empty()) GTEST_SKIP() << probe.missing();
  }
  // `call` with a new BSTR of the device's name, on a thread of its own; nothing when it was still running
  // after the time limit. `call` keeps what it uses by value: it may outlive this function.
  template <class Result>
  std::optional<Result> WithDeviceName(std::function<Result(BSTR)> call) {
    DeviceName device(GetParam());
    const std::wstring path = device.path();
    return CallWithin<Result>(kDeviceCallLimitMs, [call, path] {
      UniqueBstr file(SysAllocString(path.c_str()));
      return call(file.get());
    });
  }
};

TEST_P(DeviceNames, IntegerFileSetDeniesAccessAndKeepsTheRegister) {
  ComPtr<IBignumArithmeticInteger> n = Server::Get().Create<IBignumArithmeticInteger>(CLSID_BignumArithmeticInteger);
  ASSERT_TRUE(n);
  UniqueBstr seven(SysAllocString(L"777"));
  ASSERT_EQ(S_OK, n->BignumSet(3, seven.get(), 10));
  auto hr = WithDeviceName<HRESULT>([n](BSTR file) { return n->FileSet(3, file, 10); });
  ASSERT_TRUE(hr) << kStillReading;
  EXPECT_EQ(E_ACCESSDENIED, *hr);
  BSTR out = nullptr;
  ASSERT_EQ(S_OK, n->get_Bignum(3, 10, &out));
  UniqueBstr owned(out);
  EXPECT_STREQ(L"777", out);
}

TEST_P(DeviceNames, FloatFileSetFailsAndKeepsTheRegister) {
  ComPtr<IBignumArithmeticFloat> f = Server::Get().Create<IBignumArithmeticFloat>(CLSID_BignumArithmeticFloat);
  ASSERT_TRUE(f);
  UniqueBstr seven(SysAllocString(L"7.5")), point(SysAllocString(L"."));
  ASSERT_EQ(S_OK, f->BignumSet(3, seven.get(), 10, point.get()));
  auto hr = WithDeviceName<HRESULT>([f](BSTR file) { return f->FileSet(3, file, 10); });
  ASSERT_TRUE(hr) << kStillReading;
  EXPECT_EQ(E_INVALIDARG, *hr);
  BSTR out = nullptr;
  ASSERT_EQ(S_OK, f->get_Bignum(3, 10, 0, point.get(), VARIANT_TRUE, &out));
  UniqueBstr owned(out);
  EXPECT_STREQ(L"7.5E+0", out);
}

// What a CSV member handed back: its HRESULT, its row count, and whether it set a text.
struct CsvOutcome {
  HRESULT hr = E_FAIL;
  LONGLONG rows = kUntouchedRows;
  bool text_set = false;
};

CsvOutcome TextResult(const std::function<HRESULT(BSTR*)>& call) {
  CsvOutcome o;
  BSTR text = nullptr;
  o.hr = call(&text);
  o.text_set = text != nullptr;
  SysFreeString(text);
  return o;
}

TEST_P(DeviceNames, CsvRowMembersFailWithoutAResult) {
  ComPtr<IVBA> vba = Server::Get().Create<IVBA>(CLSID_VBA);
  ASSERT_TRUE(vba);
  using Call = std::function<CsvOutcome(IVBA*, BSTR, LONG)>;
  const std::pair<const char*, Call> members[] = {
      {"GetRowsCountCSVansi",
       [](IVBA* v, BSTR file, LONG nb) {
         CsvOutcome o;
         LONG rows = kUntouchedRows;
         o.hr = v->GetRowsCountCSVansi(file, nb, &rows);
         o.rows = rows;
         return o;
       }},
      {"GetRowCSVansi",
       [](IVBA* v, BSTR file, LONG nb) {
         return TextResult([&](BSTR* out) { return v->GetRowCSVansi(file, 1, nb, out); });
       }},
      {"FindRowsInCSVansi",
       [](IVBA* v, BSTR file, LONG nb) {
         UniqueBstr find(SysAllocString(L"a"));
         return TextResult([&](BSTR* out) { return v->FindRowsInCSVansi(file, find.get(), 1, nb, out); });
       }},
      // A search text outside the code page matches no row, but the file is still opened.
      {"FindRowsInCSVansi of a text outside the code page",
       [](IVBA* v, BSTR file, LONG nb) {
         UniqueBstr find(SysAllocString(L"\u4E00\u4E8C"));
         return TextResult([&](BSTR* out) { return v->FindRowsInCSVansi(file, find.get(), 0, nb, out); });
       }},
  };
  for (const auto& [name, call] : members) {
    for (LONG no_buffering : {0, 1}) {
      SCOPED_TRACE(name);
      SCOPED_TRACE(no_buffering ? "unbuffered" : "buffered");
      auto outcome = WithDeviceName<CsvOutcome>(
          [vba, call = call, no_buffering](BSTR file) { return call(vba.get(), file, no_buffering); });
      if (!outcome) {
        ADD_FAILURE() << kStillReading;
        continue;
      }
      EXPECT_EQ(E_INVALIDARG, outcome->hr);
      EXPECT_EQ(kUntouchedRows, outcome->rows);
      EXPECT_FALSE(outcome->text_set);
    }
  }
}

TEST_P(DeviceNames, CsvSortFailsBeforeTheOutputIsTouched) {
  ComPtr<IVBA> vba = Server::Get().Create<IVBA>(CLSID_VBA);
  ASSERT_TRUE(vba);
  const std::string precious = "the user's rows\r\nstay\r\n";
  const std::wstring folder = ScratchFolder(L"device-names-sort");
  const std::wstring out = folder + L"sorted.csv";
  for (LONG no_buffering : {0, 1}) {
    SCOPED_TRACE(no_buffering ? "unbuffered" : "buffered");
    WriteFileBytes(out, precious);
    const std::vector<std::wstring> files = FilesIn(folder);
    auto outcome = WithDeviceName<CsvOutcome>([vba, out, no_buffering](BSTR file_in) {
      UniqueBstr file_out(SysAllocString(out.c_str()));
      UniqueBstr locale(SysAllocString(L""));
      CsvOutcome o;
      o.hr = vba->SortDeleteDuplicateRowsCSVansi(file_in, file_out.get(), 0, 0, 0, no_buffering, 0, locale.get(),
                                                 &o.rows);
      return o;
    });
    if (!outcome) {
      ADD_FAILURE() << kStillReading;
      continue;
    }
    EXPECT_EQ(E_INVALIDARG, outcome->hr);
    EXPECT_EQ(kUntouchedRows, outcome->rows);
    EXPECT_EQ(precious, ReadFileBytes(out)) << "the existing output stays as it was";
    EXPECT_EQ(files, FilesIn(folder)) << "no partial output is left";
  }
  RemoveFolder(folder);
}

TEST_P(DeviceNames, ImageConversionFailsAndWritesNothing) {
  ComPtr<IVBA> vba = Server::Get().Create<IVBA>(CLSID_VBA);
  ASSERT_TRUE(vba);
  const std::string precious = "not touched";
  const std::wstring folder = ScratchFolder(L"device-names-image");
  const std::wstring out = folder + L"converted.png";
  WriteFileBytes(out, precious);
  auto hr = WithDeviceName<HRESULT>([vba, out](BSTR file_in) {
    UniqueBstr file_out(SysAllocString(out.c_str()));
    return vba->ConvertFormatImage(file_in, file_out.get(), 4);
  });
  ASSERT_TRUE(hr) << kStillReading;
  EXPECT_EQ(E_INVALIDARG, *hr);
  EXPECT_EQ(precious, ReadFileBytes(out));
  RemoveFolder(folder);
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, DeviceNames, ::testing::ValuesIn(AllDevices()),
                         [](const ::testing::TestParamInfo<Device>& info) { return DeviceLabel(info.param); });

}  // namespace
}  // namespace korvel::test
