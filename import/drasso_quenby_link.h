/* The co-maker's collector library as the program calls it: the library
   "DrassoQuenbyLink" beside the program exports EntryPoint, which delivers each
   measurement of the collector through the record callback before it returns.
   Plain C types and the platform's C calling convention; a library written for
   the program includes this header. */
#ifndef TARNEL_DRASSO_QUENBY_LINK_H
#define TARNEL_DRASSO_QUENBY_LINK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct DQCollectorValues DQCollectorValues;

/* The values of one measurement: a reference-counted interface whose fourth
   operation gives the value of point 1..14 and direction 1..3 (vertical,
   transverse, axial); a value below -0.04 means the point has none. */
typedef struct DQCollectorValuesVtbl {
  int32_t (*QueryInterface)(DQCollectorValues* self, const void* iid, void** out);
  uint32_t (*AddRef)(DQCollectorValues* self);
  uint32_t (*Release)(DQCollectorValues* self);
  double (*Get)(DQCollectorValues* self, int32_t point, int32_t direction);
} DQCollectorValuesVtbl;

struct DQCollectorValues {
  const DQCollectorValuesVtbl* vtbl;
};

/* One measurement: the collector's record address, its date as days since
   30 December 1899 (the fraction is the time of day), and its values, valid only
   during the call. The program returns 0. */
typedef uint8_t (*DQRecordCallback)(int32_t address, double date, DQCollectorValues* values);

/* The program passes 1, 1 and its callback and ignores the result. */
typedef int32_t (*DQEntryPoint)(int32_t a, int32_t b, DQRecordCallback callback);

#define DQ_LIBRARY_NAME "DrassoQuenbyLink.dll"
#define DQ_ENTRY_POINT_NAME "EntryPoint"

#ifdef __cplusplus
}
#endif

#endif
