// Owner of the stdio stream through which the register classes read and write number files.
#pragma once

#include <cstdio>
#include <string>

#include "common/disk_files.h"

namespace korvel {

class NumberFile {
 public:
  // Read in text mode; a name that is no disk file (NUL, COM1, a pipe) does not open, as a missing file does.
  static NumberFile ForReading(const std::wstring& name) {
    return NumberFile(OpenDiskFileAsTextStream(name.c_str()));
  }
  // Created, or truncated when it exists, in text mode.
  static NumberFile ForWriting(const std::wstring& name) { return NumberFile(_wfopen(name.c_str(), L"w")); }
  ~NumberFile() { if (f_) std::fclose(f_); }
  NumberFile(NumberFile&& other) noexcept : f_(other.f_) { other.f_ = nullptr; }
  NumberFile(const NumberFile&) = delete;
  NumberFile& operator=(const NumberFile&) = delete;
  FILE* get() const { return f_; }
  // Closes now; false when the last buffered bytes could not be written.
  bool Close() {
    FILE* f = f_;
    f_ = nullptr;
    return std::fclose(f) == 0;
  }

 private:
  explicit NumberFile(FILE* f) : f_(f) {}
  FILE* f_;
};

}  // namespace korvel
