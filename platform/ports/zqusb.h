#pragma once
// Binding of the instrument maker's USB driver library, loaded at run time:
// "ZQUSBDll.dll" in the current directory, which the platform's library loader
// finds as "ZQUSBDll.so". The Windows binding
// also required "libusb0.dll" in the system folder; a Linux driver library brings
// its own USB access, so that check has no counterpart.
//
// Entry points, all returning int and 0 for success:
//   ZQUSBInit(), ZQUSBDone(), ZQUSBVersion() (the driver version),
//   ZQUSBWrite(buffer, count, int32_t* transferred, timeout_ms),
//   ZQUSBRead(buffer, count, int32_t* transferred, timeout_ms).
// The four entry points named with a trailing 2 are bound too but never called.
#include <cstdint>
#include <string>

namespace tarnel {

// 2 when the library file is missing, 1 when it cannot be loaded, 0 when bound.
int BindZQUSBDll();
// True when bound, else the result of a fresh BindZQUSBDll() is 0.
bool EnsureZQUSBBound();
void UnbindZQUSBDll();
// 256 when the library has no version function; 0 when unbound.
int ZQUSBDriverVersion();

// The bound entry point's result, or 1 (failure) when it is not bound.
int USBInit();
int USBDone();
int USBWrite(void* buffer, int count, int timeout_ms);
// received: the bytes the driver says it delivered.
int USBRead(void* buffer, int count, int timeout_ms, std::int32_t* received = nullptr);

// The file tried first (tests point it at the simulated driver library); an empty
// path restores "./ZQUSBDll.dll".
void SetZQUSBLibraryPath(const std::string& path);

// Entry points of a driver in the process, bound in place of any library file
// while set (a test's stand-in driver); null puts the library file back.
struct TZQUSBEntryPoints {
  int (*init)();
  int (*done)();
  int (*version)();
  int (*write)(void* buffer, int count, std::int32_t* transferred, int timeout_ms);
  int (*read)(void* buffer, int count, std::int32_t* transferred, int timeout_ms);
};
void SetZQUSBEntryPoints(const TZQUSBEntryPoints* entries);

}  // namespace tarnel
