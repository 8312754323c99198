#include "commands/formula_text.h"

#include <cwchar>

namespace korvel::xll {

namespace {

enum class Reading { kSyntax, kText, kQuotedName, kBrackets };

// The host's error values that end in "!", but #REF! and #ССЫЛКА!. English: the host's documented list of error
// values (its help on ERROR.TYPE, and its pages on the #SPILL!, #CALC!, #FIELD!, #BLOCKED!, #CONNECT!, #BUSY!
// and #UNKNOWN! errors). Russian: the same values as the host's Russian interface writes them (its Russian
// help on ТИП.ОШИБКИ); only the four older ones, whose Russian forms that help gives.
const wchar_t* const kErrorLiterals[] = {
    L"#NULL!",  L"#DIV/0!", L"#VALUE!",   L"#NUM!",    L"#SPILL!", L"#CALC!",  L"#FIELD!", L"#BLOCKED!",
    L"#CONNECT!", L"#BUSY!", L"#UNKNOWN!", L"#ПУСТО!", L"#ДЕЛ/0!", L"#ЗНАЧ!", L"#ЧИСЛО!",
};

// The host reads a formula's error literals in any case (=#div/0! is #DIV/0!). The literals hold only Latin and
// Cyrillic capitals, so folding these two alphabets is enough.
wchar_t Capital(wchar_t c) {
  if (c >= L'a' && c <= L'z') return static_cast<wchar_t>(c - L'a' + L'A');
  if (c >= L'\u0430' && c <= L'\u044F') return static_cast<wchar_t>(c - 0x20);
  return c;
}

// A character of a name or reference right before the '#': then the '#' begins no error literal, and the "!"
// after it is read as a link's, as it was before error literals were known (an error literal stands after an
// operator, a bracket, a separator or the '=').
bool ContinuesAName(wchar_t c) {
  if (c >= 0x80) return true;
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_' ||
         c == L'.' || c == L'\\';
}

// Whether the "!" at `bang` of the formula's syntax ends one of the error literals.
bool EndsAnErrorLiteral(const std::wstring& syntax, std::size_t bang) {
  for (const wchar_t* literal : kErrorLiterals) {
    const std::size_t length = std::wcslen(literal);
    if (bang + 1 < length) continue;
    const std::size_t start = bang + 1 - length;
    if (start > 0 && ContinuesAName(syntax[start - 1])) continue;
    std::size_t i = 0;
    while (i < length && Capital(syntax[start + i]) == literal[i]) ++i;
    if (i == length) return true;
  }
  return false;
}

}  // namespace

std::wstring FormulaSyntax(const std::wstring& formula) {
  std::wstring out;
  out.reserve(formula.size());
  Reading state = Reading::kSyntax;
  // Brackets hold a structured reference (Table1[[#Headers],[Amount]], [@[Order '#]]) or a book's name
  // ([Book2]Sheet1!A1). Inside them the host escapes '#', '\'', '[' and ']' of a column's name with an
  // apostrophe, so an apostrophe there opens no quoted name and a quote no text, and an escaped bracket
  // neither opens nor closes one. A bracket inside a text constant or a quoted name is theirs.
  int depth = 0;
  bool escaped = false;
  for (wchar_t c : formula) {
    switch (state) {
      case Reading::kSyntax:
        if (c == L'"') {
          state = Reading::kText;
        } else if (c == L'\'') {
          state = Reading::kQuotedName;
        } else if (c == L'[') {
          state = Reading::kBrackets;
          depth = 1;
        }
        out += c;
        break;
      // A quote (or apostrophe) written twice closes the constant (or name) and opens it again at once, so
      // nothing between the two is kept.
      case Reading::kText:
      case Reading::kQuotedName:
        if (c == (state == Reading::kText ? L'"' : L'\'')) {
          state = Reading::kSyntax;
          out += c;
        }
        break;
      case Reading::kBrackets:
        if (escaped) {
          escaped = false;
        } else if (c == L'\'') {
          escaped = true;
        } else if (c == L'[') {
          ++depth;
        } else if (c == L']' && --depth == 0) {
          state = Reading::kSyntax;
          out += c;
        }
        break;
    }
  }
  return out;
}

bool OccursInFormulaSyntax(const std::wstring& formula, const std::wstring& what) {
  return FormulaSyntax(formula).find(what) != std::wstring::npos;
}

bool ReachesAnotherSheet(const std::wstring& formula) {
  const std::wstring syntax = FormulaSyntax(formula);
  for (std::size_t bang = syntax.find(L'!'); bang != std::wstring::npos; bang = syntax.find(L'!', bang + 1))
    if (!EndsAnErrorLiteral(syntax, bang)) return true;
  return false;
}

}  // namespace korvel::xll
