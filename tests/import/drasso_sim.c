/* A stand-in for the co-maker's collector library: delivers the measurements of
   the file named by TARNEL_DRASSO_SCRIPT, one line each: address, date (days
   since 30 December 1899) and 42 values (point-major; "nan" and "inf" allowed).
   It counts the references it is given and complains on stderr when one is left. */
#include <stdio.h>
#include <stdlib.h>

#include "import/drasso_quenby_link.h"

#define EXPORT __attribute__((visibility("default")))

typedef struct {
  DQCollectorValues base;
  double v[42];
  int refs;
} Values;

static int32_t Query(DQCollectorValues* self, const void* iid, void** out) {
  (void)self, (void)iid;
  if (out) *out = NULL;
  return -1;
}
static uint32_t AddRef(DQCollectorValues* self) { return (uint32_t)++((Values*)self)->refs; }
static uint32_t Release(DQCollectorValues* self) { return (uint32_t)--((Values*)self)->refs; }
static double Get(DQCollectorValues* self, int32_t point, int32_t direction) {
  if (point < 1 || point > 14 || direction < 1 || direction > 3) return -1;
  return ((Values*)self)->v[3 * (point - 1) + direction - 1];
}
static const DQCollectorValuesVtbl kVtbl = {Query, AddRef, Release, Get};

EXPORT int32_t EntryPoint(int32_t a, int32_t b, DQRecordCallback callback) {
  const char* script = getenv("TARNEL_DRASSO_SCRIPT");
  FILE* f = script ? fopen(script, "r") : NULL;
  int count = 0;
  if (!f || a != 1 || b != 1) {
    if (f) fclose(f);
    return -1;
  }
  for (;;) {
    Values v = {{&kVtbl}, {0}, 1};
    int address;
    double date;
    if (fscanf(f, "%d %lf", &address, &date) != 2) break;
    for (int k = 0; k < 42; ++k)
      if (fscanf(f, "%lf", &v.v[k]) != 1) v.v[k] = -1;
    if (callback(address, date, &v.base) != 0) fprintf(stderr, "drasso_sim: callback returned true\n");
    if (v.refs != 1) fprintf(stderr, "drasso_sim: %d references left\n", v.refs - 1);
    ++count;
  }
  fclose(f);
  return count;
}
