// Names that open like files but lead to devices: NUL (also with an extension), CON, a named pipe that the test
// serves and never writes to, and a serial port where the machine has one. Reading the pipe or the serial port
// waits for ever, so calls that may read them run through CallWithin, which gives up after a time limit.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvel::test {

enum class Device { kNul, kNulWithExtension, kCon, kPipe, kSerialPort };

inline const char* DeviceLabel(Device device) {
  switch (device) {
    case Device::kNul: return "Nul";
    case Device::kNulWithExtension: return "NulWithExtension";
    case Device::kCon: return "Con";
    case Device::kPipe: return "Pipe";
    case Device::kSerialPort: return "SerialPort";
  }
  return "?";
}

inline const std::vector<Device>& AllDevices() {
  static const std::vector<Device> devices = {Device::kNul, Device::kNulWithExtension, Device::kCon, Device::kPipe,
                                              Device::kSerialPort};
  return devices;
}

// One device's name, ready to be opened. A pipe gets a name of its own and a few listening instances, each
// of which serves one open; they are closed with this object, which also ends a read still waiting on one.
class DeviceName {
 public:
  explicit DeviceName(Device device) {
    switch (device) {
      case Device::kNul: path_ = L"NUL"; break;
      // A device name keeps its meaning with any extension, in any folder.
      case Device::kNulWithExtension: path_ = L"C:\\windows\\temp\\nul.csv"; break;
      case Device::kCon: path_ = L"CON"; break;
      case Device::kPipe: ServePipe(); break;
      case Device::kSerialPort: FindSerialPort(); break;
    }
  }
  ~DeviceName() {
    for (HANDLE h : pipe_instances_) CloseHandle(h);
  }
  DeviceName(const DeviceName&) = delete;
  DeviceName& operator=(const DeviceName&) = delete;

  const std::wstring& path() const { return path_; }
  // Empty when the name can be used; otherwise why this machine has no such device.
  const std::string& missing() const { return missing_; }

 private:
  void ServePipe() {
    static LONG counter = 0;
    path_ = L"\\\\.\\pipe\\korvel-device-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(InterlockedIncrement(&counter));
    for (int i = 0; i < 4; ++i) {
      HANDLE h = CreateNamedPipeW(path_.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT,
                                  PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
      if (h == INVALID_HANDLE_VALUE) {
        missing_ = "the test's named pipe could not be made (error " + std::to_string(GetLastError()) + ")";
        return;
      }
      pipe_instances_.push_back(h);
    }
  }
  // Wine maps COM1 to /dev/ttyS0; a machine without it, or a user who may not open it, has no serial port.
  void FindSerialPort() {
    path_ = L"COM1";
    HANDLE h = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      missing_ = "no serial port: COM1 does not open here (error " + std::to_string(GetLastError()) + ")";
      return;
    }
    if (GetFileType(h) != FILE_TYPE_CHAR) missing_ = "COM1 opens here, but not as a character device";
    CloseHandle(h);
  }

  std::wstring path_;
  std::string missing_;
  std::vector<HANDLE> pipe_instances_;
};

// How long a call on a device may take: a refusal comes at once; a read of the pipe or serial port never ends.
constexpr DWORD kDeviceCallLimitMs = 10000;

template <class Result>
struct BoundedCall {
  std::function<Result()> call;
  Result result{};
};

template <class Result>
DWORD WINAPI RunBoundedCall(void* parameter) {
  std::unique_ptr<std::shared_ptr<BoundedCall<Result>>> state(
      static_cast<std::shared_ptr<BoundedCall<Result>>*>(parameter));
  (*state)->result = (*state)->call();
  return 0;
}

// Runs `call` on a thread of its own and gives its result, or nothing when it has not returned within
// `limit_ms`. A call that does not return is left running: it owns a share of the state, so what it captured
// (by value) and the result it writes stay valid until it ends, if ever. A read that waits for ever thus fails
// one check instead of stopping the whole program.
template <class Result>
std::optional<Result> CallWithin(DWORD limit_ms, std::function<Result()> call) {
  auto state = std::make_shared<BoundedCall<Result>>();
  state->call = std::move(call);
  auto* share = new std::shared_ptr<BoundedCall<Result>>(state);
  HANDLE thread = CreateThread(nullptr, 0, &RunBoundedCall<Result>, share, 0, nullptr);
  if (!thread) {
    delete share;
    return std::nullopt;
  }
  const bool ended = WaitForSingleObject(thread, limit_ms) == WAIT_OBJECT_0;
  CloseHandle(thread);
  if (!ended) return std::nullopt;
  return state->result;
}

}  // namespace korvel::test
