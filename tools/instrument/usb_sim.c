/* A simulated USB driver library with the five entry points of the instrument
   maker's library. Each write that carries a command is handed to the exchange
   function set by ZQSimSetExchange; its reply is queued, padded to 64-byte packets
   unless the simulation is unpadded, and reads take from the queue. A read of more
   than is queued fails at once (the driver's time-out, without the wait). Tests
   can make every read succeed (a driver that never runs dry) or each say success
   with fewer bytes than asked. */
#include <string.h>

typedef int (*ZQSimExchange)(void* ctx, const unsigned char* frame, int len, unsigned char* reply, int cap);

static ZQSimExchange g_fn;
static void* g_ctx;
static int g_unpadded;
static int g_init_result;
static int g_endless;  /* every read succeeds, as a driver that never runs dry */
static int g_short_by; /* a read says success but delivers this many bytes fewer */
static const int g_version = 600;
static unsigned char g_queue[1 << 18];
static int g_head, g_tail;

#define EXPORT __attribute__((visibility("default")))

EXPORT void ZQSimSetExchange(ZQSimExchange fn, void* ctx) {
  g_fn = fn;
  g_ctx = ctx;
  g_head = g_tail = 0;
}
EXPORT void ZQSimSetUnpadded(int unpadded) { g_unpadded = unpadded; }
EXPORT void ZQSimSetInitResult(int result) { g_init_result = result; }
EXPORT void ZQSimSetEndless(int endless) { g_endless = endless; }
EXPORT void ZQSimSetShortBy(int bytes) { g_short_by = bytes; }

EXPORT int ZQUSBInit(void) { return g_fn ? g_init_result : 1; }
EXPORT int ZQUSBDone(void) {
  g_head = g_tail = 0;
  return 0;
}
EXPORT int ZQUSBVersion(void) { return g_version; }

EXPORT int ZQUSBWrite(void* buffer, int count, int* transferred, int timeout_ms) {
  static unsigned char reply[1 << 17];
  const unsigned char* p = (const unsigned char*)buffer;
  (void)timeout_ms;
  if (!g_fn) return 1;
  if (transferred) *transferred = count;
  if (count >= 3 && p[0] == 'Z' && p[1] == 'Q' && p[2] == '#') {
    int n = g_fn(g_ctx, p, count, reply, (int)sizeof reply);
    if (n > 0) {
      if (g_head == g_tail) g_head = g_tail = 0;
      int padded = g_unpadded ? n : (n + 63) / 64 * 64;
      if (g_tail + padded > (int)sizeof g_queue) return 1;
      memcpy(g_queue + g_tail, reply, (size_t)n);
      memset(g_queue + g_tail + n, 0, (size_t)(padded - n));
      g_tail += padded;
    }
  }
  return 0;
}

EXPORT int ZQUSBRead(void* buffer, int count, int* transferred, int timeout_ms) {
  (void)timeout_ms;
  if (g_endless && count >= 0) {
    memset(buffer, 0xAA, (size_t)count);
    if (transferred) *transferred = count;
    return 0;
  }
  if (g_short_by > 0 && count >= 0) {
    if (transferred) *transferred = count > g_short_by ? count - g_short_by : 0;
    return 0;
  }
  if (count < 0 || g_tail - g_head < count) {
    if (transferred) *transferred = 0;
    return 1;
  }
  memcpy(buffer, g_queue + g_head, (size_t)count);
  g_head += count;
  if (transferred) *transferred = count;
  return 0;
}

EXPORT int ZQUSBInit2(void) { return 1; }
EXPORT int ZQUSBDone2(void) { return 1; }
EXPORT int ZQUSBWrite2(void* b, int c, int* t, int ms) {
  (void)b, (void)c, (void)t, (void)ms;
  return 1;
}
EXPORT int ZQUSBRead2(void* b, int c, int* t, int ms) {
  (void)b, (void)c, (void)t, (void)ms;
  return 1;
}
