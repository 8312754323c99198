#include "common/disk_files.h"

#include <fcntl.h>
#include <io.h>

#include <cstdint>

namespace korvel {

HANDLE OpenDiskFileForReading(const wchar_t* path, DWORD share, DWORD flags) {
  if (!path) return INVALID_HANDLE_VALUE;
  HANDLE file = CreateFileW(path, GENERIC_READ, share, nullptr, OPEN_EXISTING, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  // The open itself never waits on these devices (checked for NUL, CON, COM ports, pipes and FIFOs): only
  // their reads do, so the handle's kind is checked before anything is read.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    SetLastError(ERROR_BAD_FILE_TYPE);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

bool IsReadableDiskFile(const wchar_t* path) {
  HANDLE file = OpenDiskFileForReading(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

std::FILE* OpenDiskFileAsTextStream(const wchar_t* path) {
  // _wfopen's own sharing (_SH_DENYNO) and attributes.
  HANDLE file = OpenDiskFileForReading(path, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  const int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_RDONLY | _O_TEXT);
  if (descriptor == -1) {
    CloseHandle(file);
    return nullptr;
  }
  std::FILE* stream = _wfdopen(descriptor, L"r");
  if (!stream) _close(descriptor);  // closes the handle too
  return stream;
}

}  // namespace korvel
