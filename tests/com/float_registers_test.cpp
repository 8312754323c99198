// BignumArithmeticFloat through its vtable (early binding) and through IDispatch (late binding).
// Expected values were computed independently (Python's decimal module, hand conversion of small values),
// not by this server.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "registers/float_number.h"
#include "test_support.h"

namespace korvel::test {
namespace {

// The first 1000 decimal digits of the square root of 2 (Python: getcontext().prec = 1010;
// Decimal(2).sqrt()).
const wchar_t kSqrt2[] =
    L"1.41421356237309504880168872420969807856967187537694807317667973799073247846210703885038753432764157"
    L"2735013846230912297024924836055850737212644121497099935831413222665927505592755799950501152782060571"
    L"4701095599716059702745345968620147285174186408891986095523292304843087143214508397626036279952514079"
    L"8968725339654633180882964062061525835239505474575028775996172983557522033753185701135437460340849884"
    L"7160386899970699004815030544027790316454247823068492936918621580578463111596668713013015618568987237"
    L"2352885092648612494977154218334204285686060146824720771435854874155657069677653720226485447015858801"
    L"6207584749226572260020855844665214583988939443709265918003113882464681570826301005948587040031864803"
    L"4219489727829064104507263688131373985525611732204024509122770022694112757362728049573810896750401836"
    L"9868368450725799364729060762996941380475654823728997180326802474420629269124859052181004459842150591"
    L"1202494413417285314781058036033710773091828693147101711116839165817268894197587165821521282295184884"
    L"7";

#ifdef _WIN64
// Picks the expected column in the tables below: LONG_PTR and the register limbs are 64 bits wide
// in a 64-bit build and 32 bits otherwise.
constexpr bool k64 = true;
#else
constexpr bool k64 = false;
#endif

// Each test gets a fresh object, and SetUp clears every register with Clear(-1). Objects share one
// register store (see ObjectsShareOneStore), so values and precisions from earlier tests would
// otherwise carry over.
class FloatRegisters : public ::testing::Test {
 protected:
  void SetUp() override {
    // ASSERT_TRUE ends SetUp if creation failed, so no test body runs with a null f_.
    f_ = Server::Get().Create<IBignumArithmeticFloat>(CLSID_BignumArithmeticFloat);
    ASSERT_TRUE(f_);
    ASSERT_EQ(S_OK, f_->Clear(-1));
  }
  // Builds the BSTRs for put_Bignum and passes null through when text or separator is null, so
  // tests can check how null is handled. It returns the HRESULT unchecked so that refusal tests
  // can inspect it. UniqueBstr frees both strings after the call.
  HRESULT SetText(BYTE reg, const wchar_t* text, LONG base = 10, const wchar_t* separator = L".") {
    UniqueBstr t(text ? SysAllocString(text) : nullptr);
    UniqueBstr s(separator ? SysAllocString(separator) : nullptr);
    return f_->put_Bignum(reg, base, 0, s.get(), VARIANT_TRUE, t.get());
  }
  // For inputs expected to succeed; the text goes into the failure message.
  void Set(BYTE reg, const wchar_t* text, LONG base = 10) {
    ASSERT_EQ(S_OK, SetText(reg, text, base)) << text;
  }
  // Precision 0 asks for every digit the register holds. A failure comes back as "<error hr>" text
  // rather than an assertion, so a failing call shows up as a mismatch in the caller's EXPECT_EQ.
  std::wstring Get(BYTE reg, LONG base = 10, LONG_PTR precision = 0, const wchar_t* separator = L".",
                   VARIANT_BOOL exponential = VARIANT_TRUE) {
    UniqueBstr s(separator ? SysAllocString(separator) : nullptr);
    BSTR out = nullptr;
    HRESULT hr = f_->get_Bignum(reg, base, precision, s.get(), exponential, &out);
    // Ownership is taken before the failure check, so the string is freed on both paths. The
    // length comes from SysStringLen, not from a terminator.
    UniqueBstr owned(out);
    if (FAILED(hr)) return L"<error " + std::to_wstring(hr) + L">";
    return std::wstring(out, SysStringLen(out));
  }
  // The -1 sentinel shows a call that failed without writing. EXPECT is used here, not ASSERT,
  // because gtest's ASSERT macros need a void function.
  LONG_PTR Bits(BYTE reg) {
    LONG_PTR bits = -1;
    EXPECT_EQ(S_OK, f_->get_SizeBits(reg, &bits));
    return bits;
  }
  // 99 lies outside -1..1, so an order the call never wrote cannot pass as a result.
  LONG Compare(BYTE a, BYTE b) {
    LONG order = 99;
    EXPECT_EQ(S_OK, f_->Compare(a, b, &order));
    return order;
  }

  ComPtr<IBignumArithmeticFloat> f_;
};

// Register 200 was only cleared, so it reads as a bare "0" at the minimum 64 bits with sign 0. The
// 9 preset makes an unwritten sign fail.
TEST_F(FloatRegisters, ARegisterNeverSetReadsZero) {
  EXPECT_EQ(L"0", Get(200));
  EXPECT_EQ(64, Bits(200));
  LONG sign = 9;
  EXPECT_EQ(S_OK, f_->get_Sign(200, &sign));
  EXPECT_EQ(0, sign);
}

// Requested bits against the bits read back: whole limbs of 32 or 64 bits, one limb less than stored.
TEST_F(FloatRegisters, PrecisionTable) {
  // The bits read back are the request rounded up to whole limbs, never below 64. For example, 129
  // rounds to 160 (five 32-bit limbs) or 192 (three 64-bit limbs), and 100000 is exactly 3125
  // limbs of 32 but needs 1563 limbs of 64, which is 100032 bits.
  const struct { LONG_PTR requested, x86, x64; } rows[] = {
      {0, 64, 64},     {1, 64, 64},       {53, 64, 64},        {64, 64, 64},
      {65, 96, 128},   {100, 128, 128},   {128, 128, 128},     {129, 160, 192},
      {1000, 1024, 1024}, {1025, 1056, 1088}, {100000, 100000, 100032},
  };
  for (const auto& row : rows) {
    // put_SizeBits and SizeBitsSet must agree. Register 4 keeps the last row's precision for the
    // check after Clear(3).
    ASSERT_EQ(S_OK, f_->put_SizeBits(3, row.requested)) << row.requested;
    EXPECT_EQ(k64 ? row.x64 : row.x86, Bits(3)) << row.requested;
    ASSERT_EQ(S_OK, f_->SizeBitsSet(4, row.requested)) << row.requested;
    EXPECT_EQ(k64 ? row.x64 : row.x86, Bits(4)) << row.requested;
  }
  ASSERT_EQ(S_OK, f_->Clear(3));
  EXPECT_EQ(64, Bits(3)) << "Clear gives the minimum precision back";
  EXPECT_EQ(k64 ? 100032 : 100000, Bits(4)) << "Clear of one register leaves the others";
}

// Raising the precision of a register that holds 1.5 keeps the value.
TEST_F(FloatRegisters, PrecisionChangesKeepTheValueTruncated) {
  Set(1, L"1.5");
  ASSERT_EQ(S_OK, f_->put_SizeBits(1, 1000));
  EXPECT_EQ(L"1.5E+0", Get(1));
  // 1 + 2^-200 needs 201 bits: kept at 1000 bits, cut to 1 at the minimum precision.
  Set(1, L"1.00000000000000000000000000000000000000000000000001", 16);
  EXPECT_EQ(L"1.00000000000000000000000000000000000000000000000001E+0", Get(1, 16));
  // Back at the minimum precision the 2^-200 bit is dropped, and only the 1 remains.
  ASSERT_EQ(S_OK, f_->put_SizeBits(1, 0));
  EXPECT_EQ(L"1.0E+0", Get(1, 16));
  EXPECT_EQ(64, Bits(1));
}

// Precision is first set to 200 so that the refusals are checked against a non-default bit count.
TEST_F(FloatRegisters, PrecisionsThatCannotBeAllocatedAreRefused) {
  Set(1, L"2.5");
  ASSERT_EQ(S_OK, f_->put_SizeBits(1, 200));
  LONG_PTR bits = Bits(1);
  // LONG_PTR{-2147483647} - 1 spells the most negative 32-bit value without the literal
  // 2147483648, which does not fit a 32-bit long. kMaxPrecisionBits + 1 checks the upper bound
  // from just above.
  const LONG_PTR refused[] = {-1, LONG_PTR{-2147483647} - 1, static_cast<LONG_PTR>(kMaxPrecisionBits) + 1,
#ifdef _WIN64
                              LONG_PTR{1} << 40, INT64_MAX,
#else
                              LONG_MAX,
#endif
  };
  // Each refused size must leave both the precision and the value exactly as they were, through
  // both setters.
  for (LONG_PTR n : refused) {
    EXPECT_EQ(E_INVALIDARG, f_->put_SizeBits(1, n)) << n;
    EXPECT_EQ(E_INVALIDARG, f_->SizeBitsSet(1, n)) << n;
    EXPECT_EQ(bits, Bits(1)) << n;
    EXPECT_EQ(L"2.5E+0", Get(1)) << n;
  }
}

// The exponent form of get Bignum: sign, zero, exponent, separator, bases above 10.
TEST_F(FloatRegisters, TextFormTable) {
  // Columns: the decimal input, the output base, the digit count, the separator and the expected
  // text. The form has one leading digit, at least one digit after the separator ("7.0E+0") and a
  // signed decimal exponent; zero is a bare "0". For example, 255.5 is ff.8 in hexadecimal, which
  // is f.f8 times 16^1, written "f.f8E+1". 0.75 is 0.11 in binary, written "1.1E-1".
  const struct { const wchar_t* value; LONG base; LONG_PTR digits; const wchar_t* separator; const wchar_t* text; } rows[] = {
      {L"1.5", 10, 0, L".", L"1.5E+0"},
      {L"7", 10, 0, L".", L"7.0E+0"},
      {L"-3", 10, 0, L".", L"-3.0E+0"},
      {L"12", 10, 0, L".", L"1.2E+1"},
      {L"-12", 10, 0, L".", L"-1.2E+1"},
      {L"0.0625", 10, 0, L".", L"6.25E-2"},
      {L"-0.5", 10, 0, L".", L"-5.0E-1"},
      {L"0", 10, 0, L".", L"0"},
      {L"-0", 10, 0, L",", L"0"},
      {L"100000000000000000000", 10, 0, L".", L"1.0E+20"},
      {L"1.5", 10, 0, L",", L"1,5E+0"},
      {L"1.5", 10, 0, L";", L"1;5E+0"},
      {L"1.5", 10, 0, L"", L"1.5E+0"},       // an empty separator does not end the text
      {L"1.5", 10, 0, nullptr, L"1.5E+0"},
      {L"1.5", 10, 0, L",.", L"1,5E+0"},     // only the first character counts
      {L"255.5", 16, 0, L".", L"f.f8E+1"},   // hexadecimal digits, a decimal exponent
      {L"-255.5", 16, 0, L".", L"-f.f8E+1"},
      {L"5", 2, 0, L".", L"1.01E+2"},
      {L"0.75", 2, 0, L".", L"1.1E-1"},
      {L"1267650600228229401496703205376", 2, 0, L".", L"1.0E+100"},  // 2^100
      {L"81", 3, 0, L".", L"1.0E+4"},
      {L"35", 36, 0, L".", L"z.0E+0"},
      {L"1296", 36, 0, L".", L"1.0E+2"},
      {L"0.3333333333333333", 10, 3, L".", L"3.33E-1"},
      {L"123456", 10, 1, L".", L"1.0E+5"},
      {L"1.5", 10, 0x7fffffff, L".", L"1.5E+0"},  // more digits than the precision holds: all it holds
  };
  // Register 1 stays at 64 bits, and each row overwrites it.
  for (const auto& row : rows) {
    Set(1, row.value);
    EXPECT_EQ(row.text, Get(1, row.base, row.digits, row.separator)) << row.value << " in base " << row.base;
  }
  Set(1, L"1.5");
  // The exponential flag is passed as false here and the text does not change.
  EXPECT_EQ(L"1.5E+0", Get(1, 10, 0, L".", VARIANT_FALSE)) << "Exponential is not read";
  // Bases outside 2..36 and a negative digit count fail. Get turns the failed HRESULT into its
  // error text, so the expected string is that HRESULT in decimal.
  for (LONG base : {1, 37, 0, -10}) EXPECT_EQ(L"<error -2147024809>", Get(1, base)) << base;
  EXPECT_EQ(L"<error -2147024809>", Get(1, 10, -1));
  // On failure the output stays null, so the caller has nothing to free.
  BSTR out = nullptr;
  EXPECT_EQ(E_INVALIDARG, f_->get_Bignum(1, 37, 0, nullptr, VARIANT_TRUE, &out));
  EXPECT_EQ(nullptr, out);
}

// put Bignum: the library's reading after the separator step, with and without a separator.
TEST_F(FloatRegisters, ReadingTable) {
  // Each text is read in the given base and printed in decimal with 20 digits, enough for 2^64.
  // "@" takes an exponent written in the input base: 1@2 in hexadecimal is 16^2 = 256, and 1@10 is
  // 16^16 = 2^64. A signed E exponent is decimal: 1E+11 in base 2 is 2^11 = 2048. 1.5E+0 in
  // hexadecimal is 1 + 5/16 = 1.3125.
  const struct { const wchar_t* text; LONG base; const wchar_t* separator; const wchar_t* value; } accepted[] = {
      {L"1.5", 10, L".", L"1.5E+0"},
      {L"1,5", 10, L".", L"1.5E+0"},     // either point with the default separator
      {L".5", 10, L".", L"5.0E-1"},
      {L"  -2.5", 10, L".", L"-2.5E+0"},
      {L"1 000.5", 10, L".", L"1.0005E+3"},
      {L"15", 10, L",", L"1.5E+1"},       // no point at all
      {L"1,5", 10, L",", L"1.5E+0"},      // the separator's own character
      {L"1.5", 10, L",", L"1.5E+0"},
      {L"1;5", 10, L";", L"1.5E+0"},
      {L"1.5", 10, L"", L"1.5E+0"},       // an empty separator reads as "."
      {L"1.5", 10, nullptr, L"1.5E+0"},
      {L"1.5e3", 10, L".", L"1.5E+3"},
      {L"1.5E-3", 10, L".", L"1.5E-3"},
      {L"1.5@3", 10, L".", L"1.5E+3"},
      {L"ff", 16, L".", L"2.55E+2"},
      {L"FF.8", 16, L".", L"2.555E+2"},
      {L"1@2", 16, L".", L"2.56E+2"},     // "@" and its exponent in the base, as the library reads them
      {L"1@10", 16, L".", L"1.8446744073709551616E+19"},
      {L"1e11", 2, L".", L"8.0E+0"},      // "e" without a sign: exponent in base 2, as the library reads it
      {L"1E+11", 2, L".", L"2.048E+3"},   // the written form: a decimal exponent
      {L"1.0E+60", 2, L".", L"1.152921504606846976E+18"},
      {L"f.f8E+1", 16, L".", L"2.555E+2"},
      {L"z.0E+0", 36, L".", L"3.5E+1"},
      {L"1.5E+0", 16, L".", L"1.3125E+0"},  // what get Bignum writes for 1.3125 in base 16
      {L"1,0E+2", 36, L",", L"1.296E+3"},
      {L"-1.2E+1", 3, L".", L"-5.0E+0"},
  };
  for (const auto& c : accepted) {
    // SetText passes the row's separator, which may be null or empty.
    ASSERT_EQ(S_OK, SetText(1, c.text, c.base, c.separator)) << c.text << " in base " << c.base;
    EXPECT_EQ(c.value, Get(1, 10, 20)) << c.text << " in base " << c.base;
  }
  // 777 is a marker: any partial write by a refused call would change it.
  Set(2, L"777");
  // With "." as the separator a comma also reads as a point, so "1,000.5" has two points. Further
  // refusals: a leading plus, an empty or null text, trailing characters, a space after the minus,
  // a digit outside the base, an exponent marker with no digits, a bad base, and exponents beyond
  // the library's range.
  const struct { const wchar_t* text; LONG base; const wchar_t* separator; } refused[] = {
      {L"1,000.5", 10, L"."},  // its comma becomes a second point
      {L",5", 10, L","},       // the first character is never a point
      {L"+1", 10, L"."},
      {L"", 10, L"."},
      {nullptr, 10, L"."},
      {L"1.5x", 10, L"."},
      {L"1.2.3", 10, L"."},
      {L"- 1", 10, L"."},
      {L"2", 2, L"."},
      {L"1e", 10, L"."},
      {L"1e+", 10, L"."},
      {L"1", 1, L"."},
      {L"1", 37, L"."},
      {L"1E+999999999", 10, L"."},   // beyond the exponents the library can carry
      {L"1E-999999999", 10, L"."},
      {L"1@zzzzzz", 36, L"."},
  };
  for (const auto& c : refused) {
    // put_Bignum and BignumSet both get every refused input, with register 2 checked after each.
    EXPECT_EQ(E_INVALIDARG, SetText(2, c.text, c.base, c.separator)) << (c.text ? c.text : L"(null)");
    UniqueBstr t(c.text ? SysAllocString(c.text) : nullptr);
    // Every separator in the refused table is non-null, so it is allocated unconditionally.
    UniqueBstr s(SysAllocString(c.separator));
    EXPECT_EQ(E_INVALIDARG, f_->BignumSet(2, t.get(), c.base, s.get())) << (c.text ? c.text : L"(null)");
    EXPECT_EQ(L"7.77E+2", Get(2)) << "the register keeps its value";
  }
}

// Reading text keeps the register's precision. At 224 or 256 bits, 0.1 keeps more bits than in
// register 6 at 64 bits.
TEST_F(FloatRegisters, ReadingKeepsTheRegistersPrecision) {
  ASSERT_EQ(S_OK, f_->put_SizeBits(5, 200));
  Set(5, L"0.1");
  EXPECT_EQ(k64 ? 256 : 224, Bits(5));
  Set(6, L"0.1");  // the same text at 64 bits is cut sooner
  ASSERT_EQ(S_OK, f_->put_SizeBits(7, 256));
  // The difference is positive, so the shorter reading of 0.1 lies below the longer one.
  ASSERT_EQ(S_OK, f_->Subtract(7, 5, 6));
  LONG sign = 0;
  ASSERT_EQ(S_OK, f_->get_Sign(7, &sign));
  EXPECT_EQ(1, sign);
  // With at least 64 bits, 0.1 is off by less than 0.1 * 2^-63, about 1.1e-20, which is under
  // 1e-19.
  Set(8, L"1e-19");
  EXPECT_EQ(-1, Compare(7, 8));
  // Subtract and Compare leave register 5's precision alone.
  EXPECT_EQ(k64 ? 256 : 224, Bits(5));
}

// BignumSet takes the text before the base. A null separator reads "f.8" in hexadecimal as 15.5.
TEST_F(FloatRegisters, BignumSetIsPutBignum) {
  UniqueBstr t(SysAllocString(L"2,5"));
  UniqueBstr comma(SysAllocString(L","));
  ASSERT_EQ(S_OK, f_->BignumSet(1, t.get(), 10, comma.get()));
  EXPECT_EQ(L"2.5E+0", Get(1));
  UniqueBstr hex(SysAllocString(L"f.8"));
  ASSERT_EQ(S_OK, f_->BignumSet(1, hex.get(), 16, nullptr));
  EXPECT_EQ(L"1.55E+1", Get(1));
}

// Whatever get Bignum writes, put Bignum reads back to the same value with the same base and separator.
TEST_F(FloatRegisters, WrittenTextReadsBack) {
  // The halves are 1/2, 3/8, 2469/2 and 2^-10. Their denominators are powers of two, so they end
  // in every even base.
  const wchar_t* integers[] = {L"-7", L"1", L"123456789", L"1267650600228229401496703205376",
                               L"-1000000000000000000000000000000"};
  const wchar_t* halves[] = {L"0.5", L"-0.375", L"-1234.5", L"0.0009765625"};  // finite in every even base
  // 256 bits hold 2^100 and 10^30 exactly, which 64 bits would not.
  ASSERT_EQ(S_OK, f_->put_SizeBits(1, 256));
  ASSERT_EQ(S_OK, f_->put_SizeBits(2, 256));
  for (LONG base = 2; base <= 36; ++base) {
    // The empty separator is included: it writes and reads as ".".
    for (const wchar_t* separator : {L".", L",", L";", L""}) {
      // Writes register 1 in the base and separator, reads that text into register 2, and requires
      // exact equality.
      auto check = [&](const wchar_t* value) {
        Set(1, value);
        std::wstring text = Get(1, base, 0, separator);
        ASSERT_EQ(S_OK, SetText(2, text.c_str(), base, separator)) << text << " in base " << base;
        EXPECT_EQ(0, Compare(1, 2)) << value << " written as " << text << " in base " << base;
      };
      for (const wchar_t* v : integers) check(v);
      // Odd bases skip the halves, since 1/2 has no finite expansion there.
      if (base % 2 == 0)
        for (const wchar_t* v : halves) check(v);
    }
  }
}

// 3400 bits are about 3400 * log10(2), roughly 1023 decimal digits, enough for the 1001 characters
// compared.
TEST_F(FloatRegisters, SquareRootOfTwoToAThousandDigits) {
  ASSERT_EQ(S_OK, f_->put_SizeBits(1, 3400));
  ASSERT_EQ(S_OK, f_->put_SizeBits(2, 3400));
  Set(1, L"2");
  // The destination comes first, so this puts the square root of register 1 into register 2.
  ASSERT_EQ(S_OK, f_->Root(2, 1));
  std::wstring text = Get(2);
  // The text must be longer than the compared prefix, because it ends with the exponent "E+0".
  ASSERT_GT(text.size(), 1001u);
  EXPECT_EQ(std::wstring(kSqrt2), text.substr(0, 1001));
  EXPECT_EQ(L"E+0", text.substr(text.size() - 3));
  // Squared back, it differs from 2 only beyond the thousandth digit.
  ASSERT_EQ(S_OK, f_->put_SizeBits(3, 3400));
  ASSERT_EQ(S_OK, f_->Multiply(3, 2, 2));
  ASSERT_EQ(S_OK, f_->Subtract(3, 3, 1));
  ASSERT_EQ(S_OK, f_->Abs(3, 3));
  Set(4, L"1e-1000");
  EXPECT_EQ(-1, Compare(3, 4));
}

// Every call names the destination first, then the operands. Register 10 is at 256 bits so that
// 1e20 + 1 (67 bits) stays exact.
TEST_F(FloatRegisters, Arithmetic) {
  ASSERT_EQ(S_OK, f_->put_SizeBits(10, 256));
  Set(1, L"1.5");
  Set(2, L"-2.25");
  Set(3, L"100000000000000000000");
  Set(4, L"1");
  Set(5, L"3");
  // 1.5 * -2.25 = -3.375.
  ASSERT_EQ(S_OK, f_->Multiply(10, 1, 2));
  EXPECT_EQ(L"-3.375E+0", Get(10));
  ASSERT_EQ(S_OK, f_->Sum(10, 3, 4));
  EXPECT_EQ(L"1.00000000000000000001E+20", Get(10));
  ASSERT_EQ(S_OK, f_->Subtract(10, 4, 3));
  EXPECT_EQ(L"-9.9999999999999999999E+19", Get(10));
  ASSERT_EQ(S_OK, f_->Divide(10, 4, 5));
  // 1/3 at 256 bits still has all 50 requested digits correct.
  EXPECT_EQ(L"3.3333333333333333333333333333333333333333333333333E-1", Get(10, 10, 50));
  ASSERT_EQ(S_OK, f_->Divide(10, 2, 1));
  EXPECT_EQ(L"-1.5E+0", Get(10));
  // Power(dest, base, exponent): 1.5^10 = 57.6650390625. An exponent of 0 then gives 1.
  ASSERT_EQ(S_OK, f_->Power(10, 1, 10));
  EXPECT_EQ(L"5.76650390625E+1", Get(10));
  ASSERT_EQ(S_OK, f_->Power(10, 2, 0));
  EXPECT_EQ(L"1.0E+0", Get(10));
  ASSERT_EQ(S_OK, f_->Negate(10, 2));
  EXPECT_EQ(L"2.25E+0", Get(10));
  ASSERT_EQ(S_OK, f_->Abs(11, 2));
  EXPECT_EQ(L"2.25E+0", Get(11));
  // The same register as destination and source.
  ASSERT_EQ(S_OK, f_->Negate(11, 11));  // one register named twice
  EXPECT_EQ(L"-2.25E+0", Get(11));
  // The L variants take a machine integer as the second operand: 1.5 * -2 = -3, 3 / -2 = -1.5, 1.5
  // + -2 = -0.5, 1.5 - -2 = 3.5 and 1.5 - 2 = -0.5.
  ASSERT_EQ(S_OK, f_->MultiplyL(12, 1, -2));
  EXPECT_EQ(L"-3.0E+0", Get(12));
  ASSERT_EQ(S_OK, f_->DivideL(12, 5, -2));
  EXPECT_EQ(L"-1.5E+0", Get(12));
  ASSERT_EQ(S_OK, f_->SumL(12, 1, -2));
  EXPECT_EQ(L"-5.0E-1", Get(12));
  ASSERT_EQ(S_OK, f_->SubtractL(12, 1, -2));
  EXPECT_EQ(L"3.5E+0", Get(12));
  ASSERT_EQ(S_OK, f_->SubtractL(12, 1, 2));
  EXPECT_EQ(L"-5.0E-1", Get(12));
  // Register 12 is raised to 256 bits before taking the square root of register 5, which holds 3,
  // so 20 digits are correct.
  ASSERT_EQ(S_OK, f_->put_SizeBits(12, 256));
  ASSERT_EQ(S_OK, f_->Root(12, 5));
  EXPECT_EQ(L"1.7320508075688772935E+0", Get(12, 10, 20));
  ASSERT_EQ(S_OK, f_->Clone(13, 2));
  EXPECT_EQ(L"-2.25E+0", Get(13));
  LONG sign = 0;
  // A negative register gives -1 and a positive one gives 1.
  f_->get_Sign(2, &sign);
  EXPECT_EQ(-1, sign);
  f_->get_Sign(1, &sign);
  EXPECT_EQ(1, sign);
}

// The results must be exactly -1, 0 or 1, not just any value with the right sign.
TEST_F(FloatRegisters, CompareGivesExactlyMinusOneZeroOrOne) {
  Set(1, L"-1e30");
  Set(2, L"1e30");
  Set(3, L"1e30");
  Set(4, L"0.000001");
  EXPECT_EQ(-1, Compare(1, 2));
  EXPECT_EQ(1, Compare(2, 1));
  EXPECT_EQ(0, Compare(2, 3));
  EXPECT_EQ(1, Compare(2, 4));
  EXPECT_EQ(-1, Compare(4, 3));
  // Register 100 was never set after the clear, so it compares as 0.
  EXPECT_EQ(1, Compare(4, 100));  // register 100 holds 0
}

// Clone copies the value at the destination's precision, which stays as it was.
TEST_F(FloatRegisters, CloneIntoALowerPrecision) {
  ASSERT_EQ(S_OK, f_->put_SizeBits(1, 512));
  ASSERT_EQ(S_OK, f_->put_SizeBits(3, 512));
  Set(1, L"1.00000000000000000000000000000000000000000000000001", 16);  // 1 + 2^-200
  // Register 2 was never resized, so the clone lands at 64 bits and loses 2^-200.
  ASSERT_EQ(S_OK, f_->Clone(2, 1));  // 64 bits
  EXPECT_EQ(64, Bits(2));
  EXPECT_EQ(L"1.0E+0", Get(2, 16));
  // Register 3 has the same 512 bits as the source, so the copy is exact.
  ASSERT_EQ(S_OK, f_->Clone(3, 1));
  EXPECT_EQ(0, Compare(1, 3));
  // Register 4 at 64 bits holds the lost 2^-200 exactly. That is 16^-50, which prints as "1.0E-50"
  // in hexadecimal.
  ASSERT_EQ(S_OK, f_->Subtract(4, 1, 2));
  EXPECT_EQ(L"1.0E-50", Get(4, 16)) << "what the clone lost";
}

// Register 0 is never set and reads 0, so SumL(2, 0, x) loads x itself.
TEST_F(FloatRegisters, MachineIntegerOperandsAreExact) {
  ASSERT_EQ(S_OK, f_->put_SizeBits(2, 256));
  Set(1, L"1.5");
#ifdef _WIN64
  // 2^40 does not fit a 32-bit LONG, so this checks that the full 64 bits are used.
  const LONG_PTR big = LONG_PTR{1} << 40;
  ASSERT_EQ(S_OK, f_->SumL(2, 0, big));
  EXPECT_EQ(L"1.099511627776E+12", Get(2));
  ASSERT_EQ(S_OK, f_->SubtractL(2, 0, big + 1));
  EXPECT_EQ(L"-1.099511627777E+12", Get(2));
  // 0 - INT64_MIN = 2^63, which has no int64 form, yet the result is exact.
  ASSERT_EQ(S_OK, f_->SubtractL(2, 0, INT64_MIN));
  EXPECT_EQ(L"9.223372036854775808E+18", Get(2));
  ASSERT_EQ(S_OK, f_->SumL(2, 0, INT64_MIN));
  EXPECT_EQ(L"-9.223372036854775808E+18", Get(2));
  // 1.5 * -2^40 = -1649267441664.
  ASSERT_EQ(S_OK, f_->MultiplyL(2, 1, -big));
  EXPECT_EQ(L"-1.649267441664E+12", Get(2));
  Set(3, L"3298534883328");
  // 3298534883328 is 3 * 2^40, so the quotients are exactly 3 and -3.
  ASSERT_EQ(S_OK, f_->DivideL(2, 3, big));
  EXPECT_EQ(L"3.0E+0", Get(2));
  ASSERT_EQ(S_OK, f_->DivideL(2, 3, -big));
  EXPECT_EQ(L"-3.0E+0", Get(2));
  // (1 + 2^-60)^(2^40), an exponent beyond the library's 32 bits (Python's decimal, 60 digits).
  ASSERT_EQ(S_OK, f_->put_SizeBits(4, 256));
  // Hexadecimal 1.000000000000001 is 1 + 16^-15 = 1 + 2^-60.
  ASSERT_EQ(S_OK, SetText(4, L"1.000000000000001", 16));
  ASSERT_EQ(S_OK, f_->Power(2, 4, big));
  EXPECT_EQ(L"1.000000953674771153745446374658856167", Get(2).substr(0, 38));
  Set(5, L"-1");
  // The sign of (-1)^n follows the parity of the whole 64-bit exponent: 2^40 + 1 is odd, 2^40 is
  // even.
  ASSERT_EQ(S_OK, f_->Power(2, 5, big + 1));
  EXPECT_EQ(L"-1.0E+0", Get(2));
  ASSERT_EQ(S_OK, f_->Power(2, 5, big));
  EXPECT_EQ(L"1.0E+0", Get(2));
#else
  // LONG_MIN is -2^31 here. 1.5 * -2^31 = -3221225472, and 1.5 / -2^31 = -3 * 2^-32, which ends in
  // decimal.
  ASSERT_EQ(S_OK, f_->SumL(2, 0, LONG_MIN));
  EXPECT_EQ(L"-2.147483648E+9", Get(2));
  ASSERT_EQ(S_OK, f_->SubtractL(2, 0, LONG_MIN));
  EXPECT_EQ(L"2.147483648E+9", Get(2));
  ASSERT_EQ(S_OK, f_->MultiplyL(2, 1, LONG_MIN));
  EXPECT_EQ(L"-3.221225472E+9", Get(2));
  ASSERT_EQ(S_OK, f_->DivideL(2, 1, LONG_MIN));
  EXPECT_EQ(L"-6.9849193096160888671875E-10", Get(2));
#endif
}

// Calls that the library would answer by ending the process, or with an exponent that wraps: refused,
// and no register changes.
TEST_F(FloatRegisters, RefusedCallsChangeNothing) {
  // Register 2 holds 0 and register 3 holds -16, as operands for the refused division and root.
  // Register 9 is the destination, watched with its 999 and 64 bits.
  Set(1, L"12.5");
  Set(2, L"0");
  Set(3, L"-16");
  Set(9, L"999");
  // The exponent of 2^(2^30) is written in decimal, even in base 2.
  ASSERT_EQ(S_OK, SetText(4, L"1E+1073741824", 2));  // 2^(2^30), inside the bounds
  EXPECT_EQ(L"1.0E+1073741824", Get(4, 2));
  // The decimal exponent is floor(2^30 * log10 2) = 323228496.
  EXPECT_EQ(L"E+323228496", Get(4).substr(Get(4).size() - 11)) << "floor(2^30 * log10(2))";
  // Register 5 holds 2^-(2^30). Squaring it, or dividing it by register 4, goes below the range,
  // while 4 * 4 or 4 / 5 go above.
  ASSERT_EQ(S_OK, SetText(5, L"1E-1073741824", 2));
  // Captureless lambdas convert to plain function pointers, so the table can hold them.
  const struct { const char* what; HRESULT (*call)(IBignumArithmeticFloat*); } refused[] = {
      {"Divide by zero", [](IBignumArithmeticFloat* f) { return f->Divide(9, 1, 2); }},
      {"DivideL by zero", [](IBignumArithmeticFloat* f) { return f->DivideL(9, 1, 0); }},
      {"Root of a negative number", [](IBignumArithmeticFloat* f) { return f->Root(9, 3); }},
      {"Power -1", [](IBignumArithmeticFloat* f) { return f->Power(9, 1, -1); }},
      {"Power beyond the exponent range", [](IBignumArithmeticFloat* f) { return f->Power(9, 1, 0x7fffffff); }},
      {"Power of a small number", [](IBignumArithmeticFloat* f) { return f->Power(9, 5, 2); }},
      {"Multiply beyond the exponent range", [](IBignumArithmeticFloat* f) { return f->Multiply(9, 4, 4); }},
      {"Divide beyond the exponent range", [](IBignumArithmeticFloat* f) { return f->Divide(9, 4, 5); }},
      {"Divide below the exponent range", [](IBignumArithmeticFloat* f) { return f->Divide(9, 5, 4); }},
      {"SizeBits -1", [](IBignumArithmeticFloat* f) { return f->put_SizeBits(9, -1); }},
      {"SizeBits too large", [](IBignumArithmeticFloat* f) {
         return f->put_SizeBits(9, static_cast<LONG_PTR>(kMaxPrecisionBits) + 1); }},
  };
  // After each refusal the destination and the operands must be unchanged, including the
  // destination's 64-bit precision.
  for (const auto& c : refused) {
    EXPECT_EQ(E_INVALIDARG, c.call(f_.get())) << c.what;
    EXPECT_EQ(L"9.99E+2", Get(9)) << c.what;
    EXPECT_EQ(64, Bits(9)) << c.what;
    EXPECT_EQ(L"1.25E+1", Get(1)) << c.what;
    EXPECT_EQ(L"-1.6E+1", Get(3)) << c.what;
  }
  // 2^(2^30) * 2^-(2^30) = 1, well inside the range, so the bounds refuse only results outside it.
  ASSERT_EQ(S_OK, f_->Multiply(6, 4, 5));
  EXPECT_EQ(L"1.0E+0", Get(6)) << "a product inside the range";
}

TEST_F(FloatRegisters, ClearOneOrAll) {
  // Registers 0 and 255 are the ends of the BYTE range.
  for (BYTE r : {0, 7, 255}) {
    Set(r, L"5");
    ASSERT_EQ(S_OK, f_->put_SizeBits(r, 300));
  }
  ASSERT_EQ(S_OK, f_->Clear(7));
  EXPECT_EQ(L"0", Get(7));
  EXPECT_EQ(64, Bits(7));
  EXPECT_EQ(L"5.0E+0", Get(0));
  // Each of 256, -5 and -1 clears every register, both value and precision.
  for (LONG all : {256, -5, -1}) {
    for (BYTE r : {0, 7, 255}) {
      Set(r, L"5");
      ASSERT_EQ(S_OK, f_->put_SizeBits(r, 300));
    }
    ASSERT_EQ(S_OK, f_->Clear(all));
    for (BYTE r : {0, 7, 255}) {
      EXPECT_EQ(L"0", Get(r)) << all;
      EXPECT_EQ(64, Bits(r)) << all;
    }
  }
}

TEST_F(FloatRegisters, ObjectsShareOneStore) {
  // A second object reads register 42, written through f_, so registers live in one store shared
  // by objects.
  auto other = Server::Get().Create<IBignumArithmeticFloat>(CLSID_BignumArithmeticFloat);
  ASSERT_TRUE(other);
  Set(42, L"3.25");
  BSTR out = nullptr;
  ASSERT_EQ(S_OK, other->get_Bignum(42, 10, 0, nullptr, VARIANT_TRUE, &out));
  UniqueBstr owned(out);
  EXPECT_STREQ(L"3.25E+0", out);
}

// Adds a scratch folder for the file tests. File joins folder_ and a name into a BSTR path.
class FloatFiles : public FloatRegisters {
 protected:
  UniqueBstr File(const wchar_t* name) { return UniqueBstr(SysAllocString((folder_ + name).c_str())); }
  std::wstring folder_ = ScratchFolder(L"float-files");
};

TEST_F(FloatFiles, WrittenForm) {
  // The file form is "0.", the digits, then the exponent after "e", or after "@" when the base is
  // above 10. The exponent is decimal and counts places after the point. For example, 3.25 is
  // 0.325 * 10^1, written "0.325e1". 0.0625 is 2^-4 = 0.1 * 2^-3 in binary, written "0.1e-3". Base
  // 0 writes decimal.
  const struct { const wchar_t* value; LONG base; LONG_PTR digits; const char* content; } rows[] = {
      {L"3.25", 10, 0, "0.325e1"},
      {L"0", 10, 0, "0.e0"},
      {L"-255.5", 16, 0, "-0.ff8@2"},
      {L"0.0625", 2, 0, "0.1e-3"},
      {L"1267650600228229401496703205376", 2, 0, "0.1e101"},
      {L"3.25", 0, 0, "0.325e1"},
      {L"0.3333333333333333", 10, 2, "0.33e0"},
  };
  for (const auto& row : rows) {
    Set(1, row.value);
    auto file = File(L"written.txt");
    // Each row rewrites the same file, and its whole content is compared.
    ASSERT_EQ(S_OK, f_->FileGet(1, file.get(), row.base, row.digits)) << row.value;
    EXPECT_EQ(row.content, ReadFileBytes(folder_ + L"written.txt")) << row.value;
  }
}

TEST_F(FloatFiles, RoundTripInEveryBase) {
  ASSERT_EQ(S_OK, f_->put_SizeBits(1, 256));
  ASSERT_EQ(S_OK, f_->put_SizeBits(2, 256));
  for (const wchar_t* value : {L"3.25", L"-1267650600228229401496703205376", L"1e-40", L"123456789"}) {
    Set(1, value);
    // Files accept bases up to 62, wider than the 2..36 of the text form.
    for (LONG base = 2; base <= 62; ++base) {
      auto file = File(L"round.txt");
      ASSERT_EQ(S_OK, f_->FileGet(1, file.get(), base, 0)) << base;
      ASSERT_EQ(S_OK, f_->FileSet(2, file.get(), base)) << base << " " << ReadFileBytes(folder_ + L"round.txt");
      // Fractions that do not end in a base come back to within the last digit.
      ASSERT_EQ(S_OK, f_->Subtract(3, 1, 2));
      ASSERT_EQ(S_OK, f_->Abs(3, 3));
      ASSERT_EQ(S_OK, f_->Multiply(4, 1, 1));
      ASSERT_EQ(S_OK, SetText(5, L"1e-60"));
      ASSERT_EQ(S_OK, f_->Multiply(5, 5, 1));
      ASSERT_EQ(S_OK, f_->Abs(5, 5));
      EXPECT_LE(Compare(3, 5), 0) << value << " in base " << base << ": " << ReadFileBytes(folder_ + L"round.txt");
    }
  }
  Set(1, L"3.25");
  auto file = File(L"round.txt");
  ASSERT_EQ(S_OK, f_->FileGet(1, file.get(), 10, 0));
  // 3.25 ends in decimal, so this round trip must be exact.
  ASSERT_EQ(S_OK, f_->FileSet(2, file.get(), 10));
  EXPECT_EQ(0, Compare(1, 2));
}

TEST_F(FloatFiles, ReadingAFile) {
  // Leading whitespace is skipped and text after the number is ignored. Base 0 reads decimal. A
  // failure leaves the marker 777 in place.
  const struct { const char* content; LONG base; HRESULT hr; const wchar_t* value; } cases[] = {
      {"  -1.5e0 tail", 10, S_OK, L"-1.5E+0"},
      {"\r\n\t0.325e1\r\n", 10, S_OK, L"3.25E+0"},
      {"0.e0", 10, S_OK, L"0"},
      {"0.ff8@2", 16, S_OK, L"2.555E+2"},
      {"0.1e61", 2, S_OK, L"1.152921504606846976E+18"},
      {"42", 0, S_OK, L"4.2E+1"},
      // Text mode: a Ctrl-Z byte ends the input, and CR LF reads as a line end.
      {"1.5\x1a" "7", 10, S_OK, L"1.5E+0"},
      {"2.5\r\n", 10, S_OK, L"2.5E+0"},
      {"", 10, E_INVALIDARG, L"7.77E+2"},
      {"abc", 10, E_INVALIDARG, L"7.77E+2"},
      {"1.5", 1, E_INVALIDARG, L"7.77E+2"},
      {"1.5", 63, E_INVALIDARG, L"7.77E+2"},
      {"1.5", -10, E_INVALIDARG, L"7.77E+2"},
      {"1e999999999", 10, E_INVALIDARG, L"7.77E+2"},
  };
  for (const auto& c : cases) {
    // The marker is reset before every case, so a failed read shows the register unchanged.
    Set(3, L"777");
    WriteFileBytes(folder_ + L"read.txt", c.content);
    auto file = File(L"read.txt");
    EXPECT_EQ(c.hr, f_->FileSet(3, file.get(), c.base)) << c.content;
    EXPECT_EQ(c.value, Get(3, 10, 20)) << c.content;
  }
  Set(3, L"777");
  auto missing = File(L"missing.txt");
  // A missing file and a null path are both refused, and neither changes the register.
  EXPECT_EQ(E_INVALIDARG, f_->FileSet(3, missing.get(), 10));
  EXPECT_EQ(E_INVALIDARG, f_->FileSet(3, nullptr, 10));
  EXPECT_EQ(L"7.77E+2", Get(3));
}

// The file starts with "precious" and must keep it through every refused call.
TEST_F(FloatFiles, WritingChecksItsArgumentsBeforeTheFileIsTouched) {
  WriteFileBytes(folder_ + L"keep.txt", "precious");
  auto file = File(L"keep.txt");
  Set(1, L"2.5");
  EXPECT_EQ(E_INVALIDARG, f_->FileGet(1, file.get(), 10, -1));
  EXPECT_EQ(E_INVALIDARG, f_->FileGet(1, file.get(), 63, 0));
  EXPECT_EQ(E_INVALIDARG, f_->FileGet(1, file.get(), 1, 0));
  EXPECT_EQ(E_INVALIDARG, f_->FileGet(1, file.get(), -16, 0));
  EXPECT_EQ("precious", ReadFileBytes(folder_ + L"keep.txt"));
  // A path into a folder that does not exist is refused.
  auto nowhere = File(L"no\\such\\folder.txt");
  EXPECT_EQ(E_INVALIDARG, f_->FileGet(1, nowhere.get(), 10, 0));
  // A precision far beyond what the register holds writes all it holds.
  ASSERT_EQ(S_OK, f_->FileGet(1, file.get(), 10, LONG_PTR{0x7fffffff}));
  EXPECT_EQ("0.25e1", ReadFileBytes(folder_ + L"keep.txt"));
}

// Late-bound: what a script client gets when it leaves optional arguments out.
TEST_F(FloatRegisters, LateBoundDefaults) {
  // Through IDispatch the optional arguments take their defaults. BignumSet with no separator
  // still reads "2,5" as 2.5.
  ComPtr<IDispatch> d;
  ASSERT_EQ(S_OK, f_->QueryInterface(IID_IDispatch, d.put_void()));
  LateBound call(d.get());
  ScopedVariant result;
  ASSERT_EQ(S_OK, call.Call(L"BignumSet", DISPATCH_METHOD, {VI4(1), VBstr(L"2,5")}, result.get()));
  result.reset();
  ASSERT_EQ(S_OK, call.Call(L"Bignum", DISPATCH_PROPERTYGET, {VI4(1)}, result.get()));
  EXPECT_STREQ(L"2.5E+0", V_BSTR(result.get()));
  result.reset();
  // 2.5 is 2.8 in hexadecimal.
  ASSERT_EQ(S_OK, call.Call(L"Bignum", DISPATCH_PROPERTYGET, {VI4(1), VI4(16)}, result.get()));
  EXPECT_STREQ(L"2.8E+0", V_BSTR(result.get()));
  result.reset();
  // The put takes the register and the base, with the text last as the property value: f.8 in
  // hexadecimal is 15.5.
  ASSERT_EQ(S_OK, call.Call(L"Bignum", DISPATCH_PROPERTYPUT, {VI4(2), VI4(16), VBstr(L"f.8")}, result.get()));
  EXPECT_EQ(L"1.55E+1", Get(2));
  ASSERT_EQ(S_OK, call.Call(L"SizeBits", DISPATCH_PROPERTYPUT, {VI4(2), VI4(100)}, result.get()));
  result.reset();
  ASSERT_EQ(S_OK, call.Call(L"SizeBits", DISPATCH_PROPERTYGET, {VI4(2)}, result.get()));
  // The LONG_PTR property arrives as VT_I8 in a 64-bit build and VT_I4 otherwise. 100 bits round
  // up to 128 in both.
  EXPECT_EQ(k64 ? VT_I8 : VT_I4, V_VT(result.get()));
  EXPECT_EQ(128, k64 ? V_I8(result.get()) : V_I4(result.get()));
  std::wstring folder = ScratchFolder(L"float-late");
  result.reset();
  // Default base and digits write decimal with every digit held.
  ASSERT_EQ(S_OK, call.Call(L"FileGet", DISPATCH_METHOD, {VI4(1), VBstr((folder + L"x.txt").c_str())}, result.get()));
  EXPECT_EQ("0.25e1", ReadFileBytes(folder + L"x.txt"));
  // Clear with no argument clears every register.
  ASSERT_EQ(S_OK, call.Call(L"Clear", DISPATCH_METHOD, {}, result.get()));
  EXPECT_EQ(L"0", Get(1));
  EXPECT_EQ(64, Bits(2));
  result.reset();
  EXPECT_EQ(E_INVALIDARG, call.Call(L"Bignum", DISPATCH_PROPERTYGET, {VI4(1), VI4(37)}, result.get()));
  // After the clear, register 2 holds 0, so this division by zero is refused, and Invoke passes on
  // E_INVALIDARG.
  EXPECT_EQ(E_INVALIDARG, call.Call(L"Divide", DISPATCH_METHOD, {VI4(1), VI4(1), VI4(2)}, result.get()));
}

}  // namespace
}  // namespace korvel::test
