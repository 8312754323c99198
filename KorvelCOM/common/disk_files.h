// Opening a file by name for reading, refused unless the name leads to a file on a disk. A device name (NUL,
// CON, COM1, also with an extension such as nul.csv), a named pipe, or under Wine a Unix FIFO or character
// device opens like a file, but its reads are no file's: a serial port or a pipe without a writer makes the
// first read wait for ever, and NUL gives nothing, which a reader would take for an empty file. Every member
// and worksheet function that reads a file by name opens it here, so that such a name fails as a file that
// cannot be opened fails, before the first read and before any output is made.
#pragma once

#include <windows.h>

#include <cstdio>

namespace korvel {

// CreateFileW(path, GENERIC_READ, share, no security attributes, OPEN_EXISTING, flags); INVALID_HANDLE_VALUE
// when that fails, for a null path, and when the handle is not a disk file's (closed again at once, last
// error ERROR_BAD_FILE_TYPE).
HANDLE OpenDiskFileForReading(const wchar_t* path, DWORD share, DWORD flags);

// For a reader that opens the file itself (GDI+): whether `path` opens for reading as a disk file now.
bool IsReadableDiskFile(const wchar_t* path);

// The runtime's stream over a disk file, read in text mode as _wfopen(path, L"r") reads it (CR LF as LF, a
// Ctrl-Z byte ends the input) and shared as _wfopen shares it; null when the file does not open or is no disk
// file. The caller closes it with fclose.
std::FILE* OpenDiskFileAsTextStream(const wchar_t* path);

}  // namespace korvel
