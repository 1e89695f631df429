/* libLink.so: the instrument link library for host programs.
 *
 * Every export returns 1 on success and a negative link error code otherwise,
 * except where a function says so. The first argument of every export but
 * LinkStoping and DestroyLinkObj is a writable buffer of at least
 * LINK_SETTINGS_PATH_SIZE bytes holding the full name of the host's LINK.INI; an
 * empty string is replaced in the buffer by the host program's directory, "/" and
 * "LINK.INI" (-66 when that name does not fit).
 *
 * Call the exports from one thread only. Callbacks are called on that thread,
 * during the call that was handed them. The library keeps no pointer to the
 * host's buffers after a call, except the importers of CreateLinkObj.
 *
 * Ordinals, roles and results: link_ordinals.txt beside this header. */
#ifndef TARNEL_LINK_H
#define TARNEL_LINK_H

#include <stddef.h>
#include <stdint.h>

#if defined(__i386__) && defined(__GNUC__)
#define LINK_CALL __attribute__((stdcall))
#else
#define LINK_CALL
#endif

#ifdef __cplusplus
extern "C" {
#define LINK_STATIC_ASSERT static_assert
#else
#define LINK_STATIC_ASSERT _Static_assert
#endif

#define LINK_SETTINGS_PATH_SIZE 256
#define LINK_DEVICE_INFO_SIZE 50
#define LINK_ROUTE_HEADER_SIZE 88
#define LINK_ROUTE_POINT_SIZE 114
#define LINK_ROUTE_NAME_MAX 33 /* bytes in code page 1251, without the NUL */

/* The host's importer of a downloaded measurement file: the file's name and the
 * device type of the instrument. Its result is DownloadLinkRoute's result. */
typedef int32_t(LINK_CALL* TLinkImportFunc)(const char* file_name, int32_t device_type);

/* A device type 0..255 and its importer (may be null). The entry of device type 5
 * serves every device type without an entry of its own. */
typedef struct TLinkTypeEntry {
  int32_t DeviceType;
  TLinkImportFunc Func;
} TLinkTypeEntry;

/* Callbacks of UploadLinkCommand. The header callback gets the three 32-bit words
 * of the instrument's reply header and must answer 1; the block callback the
 * host's data address and the number of the frame just sent (from 1); the end
 * callback is called once at the end. */
typedef int32_t(LINK_CALL* TLinkHeaderFunc)(int32_t w0, int32_t w1, int32_t w2);
typedef int32_t(LINK_CALL* TLinkBlockFunc)(const void* data, int32_t block_number);
typedef int32_t(LINK_CALL* TLinkEndFunc)(void);
/* Callbacks of DownloadLinkRouteMerlo8: a status text (code page 1251) and the
 * progress (0, number of points, current point). */
typedef int32_t(LINK_CALL* TLinkStatusFunc)(const char* text);
typedef int32_t(LINK_CALL* TLinkProgressFunc)(int32_t first, int32_t count, int32_t current);

#pragma pack(push, 1)
/* The instrument's identification, as LinkInfoPribor writes it. */
typedef struct TLinkDeviceInfo {
  uint8_t Prefix[3];
  int32_t DeviceType;
  int32_t Serial;
  int32_t ProgVersion; /* times 100 */
  int32_t LinkVersion; /* protocol version: 106..109, 201, 202 */
  int32_t FlashSize;
  int32_t EepromSize;
  int32_t MemMark;
  uint16_t MemTag;
  uint8_t Reserved1[2];
  uint16_t MemBase; /* equal to MemMark when the memory is empty */
  uint8_t Reserved2[11];
  uint16_t CheckSum;
} TLinkDeviceInfo;

/* The route header that UploadLinkRoute sends first: the signed number of points
 * at offset 24, every other byte sent as the host gives it. */
typedef struct TLinkRouteHeader {
  uint8_t Bytes1[24];
  int16_t PointCount;
  uint8_t Bytes2[LINK_ROUTE_HEADER_SIZE - 26];
} TLinkRouteHeader;

/* One route point, sent as the host gives it. UploadLinkRoute takes PointCount of
 * them as one contiguous array. */
typedef struct TLinkRoutePoint {
  uint8_t Bytes[LINK_ROUTE_POINT_SIZE];
} TLinkRoutePoint;
#pragma pack(pop)

LINK_STATIC_ASSERT(sizeof(int32_t) == 4, "int32_t");
LINK_STATIC_ASSERT(sizeof(TLinkTypeEntry) == 2 * sizeof(void*), "TLinkTypeEntry: a type code and a pointer");
LINK_STATIC_ASSERT(offsetof(TLinkTypeEntry, Func) == sizeof(void*), "TLinkTypeEntry.Func");
LINK_STATIC_ASSERT(sizeof(TLinkDeviceInfo) == LINK_DEVICE_INFO_SIZE, "TLinkDeviceInfo");
LINK_STATIC_ASSERT(offsetof(TLinkDeviceInfo, MemMark) == 27, "TLinkDeviceInfo.MemMark");
LINK_STATIC_ASSERT(offsetof(TLinkDeviceInfo, MemBase) == 35, "TLinkDeviceInfo.MemBase");
LINK_STATIC_ASSERT(offsetof(TLinkDeviceInfo, CheckSum) == 48, "TLinkDeviceInfo.CheckSum");
LINK_STATIC_ASSERT(sizeof(TLinkRouteHeader) == LINK_ROUTE_HEADER_SIZE, "TLinkRouteHeader");
LINK_STATIC_ASSERT(offsetof(TLinkRouteHeader, PointCount) == 24, "TLinkRouteHeader.PointCount");
LINK_STATIC_ASSERT(sizeof(TLinkRoutePoint) == LINK_ROUTE_POINT_SIZE, "TLinkRoutePoint");

/* 1: the reading window; its modal result, or an opening error (-66 no LINK.INI). */
int32_t LINK_CALL RunLinkFlash(char* settings_path, void* ignored, const char* work_dir, const TLinkTypeEntry* pairs,
                               int32_t count);
/* 2: SetLinkPriborArrayTypes with one data kind. */
int32_t LINK_CALL SetLinkPriborTypes(char* settings_path, int32_t device_type, int32_t kind);
/* 3: one command with a data block of `length` bytes at `data` (upload exchange).
 * 1; 2 the header callback refused; 100 + the instrument's code when it refused
 * the finish; 0 a callback missing; -62 also for a negative length, or no data for
 * a positive one (nothing is sent); or the error of identification, port or
 * transfer. */
int32_t LINK_CALL UploadLinkCommand(char* settings_path, int32_t code, int32_t arg, int32_t block_index,
                                    TLinkHeaderFunc header, TLinkBlockFunc block, TLinkEndFunc end, const void* data,
                                    int32_t length);
/* 4: a route into the instrument: the header, then header->PointCount points from
 * the contiguous array `points`. -40 header (also no header or a negative point
 * count: nothing is sent), -41 a point not loaded (also no points for a positive
 * count: nothing is sent), -60 no instrument. left and top are not used. */
int32_t LINK_CALL UploadLinkRoute(char* settings_path, int32_t left, int32_t top, const TLinkRouteHeader* header,
                                  const TLinkRoutePoint* points);
/* 5: a route found by name into a file in the current directory, handed to the
 * importer: its result; -43 bad name, -60, -62, -63, -203 no importer. */
int32_t LINK_CALL DownloadLinkRoute(char* settings_path, int32_t left, int32_t top, const char* route_name,
                                    const TLinkTypeEntry* pairs, int32_t count);
/* 6: the same for the Merlo-8 family, into the work folder; 1 or an error. */
int32_t LINK_CALL DownloadLinkRouteMerlo8(char* settings_path, int32_t left, int32_t top, const char* route_name,
                                          const TLinkTypeEntry* pairs, int32_t count, TLinkStatusFunc status,
                                          TLinkProgressFunc progress);
/* 7: identification into `info` (LINK_DEVICE_INFO_SIZE bytes). */
int32_t LINK_CALL LinkInfoPribor(char* settings_path, void* info);
/* 8: clears the memory; -65 not empty afterwards, -60 no instrument. */
int32_t LINK_CALL LinkClearData(char* settings_path);
/* 9: clears one record; -60 no instrument, -65 a negative record number (nothing
 * is sent). */
int32_t LINK_CALL LinkClearDataID(char* settings_path, int32_t record);
/* 10: stops the running transfer (-69); the next export starts afresh. 1. */
int32_t LINK_CALL LinkStoping(void);
/* 11: the settings dialog; 1 stored, 0 cancelled (also without a display). */
int32_t LINK_CALL LinkSetup(char* settings_path, int32_t left, int32_t top);
/* 12: the data kinds a device type may deliver; -66 no LINK.INI, -67 not written
 * (also for a device type or kind outside 0..255, a negative count or no kinds for a
 * positive one: the file is left as it was). */
int32_t LINK_CALL SetLinkPriborArrayTypes(char* settings_path, int32_t device_type, const int32_t* kinds,
                                          int32_t count);
/* 13: holds the link object: 1 created, 2 it existed, -200 creation failed. */
int32_t LINK_CALL CreateLinkObj(char* settings_path, const char* work_dir, const TLinkTypeEntry* pairs, int32_t count);
/* 14: drops one hold of the link object. */
void LINK_CALL DestroyLinkObj(int32_t ignored);

#ifdef __cplusplus
}
#endif

#endif /* TARNEL_LINK_H */
