/* linkhost: a host program in C that loads libLink.so with dlopen, as a foreign
 * program does, and drives its exports. Each command prints "key=value" lines.
 *
 *   linkhost LIBRARY SETTINGS COMMAND [ARGS...]
 *
 * Commands: info, emptypath, types DEVICE KIND, arraytypes DEVICE KIND..., clear,
 * clearid ID, command CODE INDEX LENGTH [null], stopcommand LENGTH, uploadroute POINTS,
 * route NAME, routenoimporter NAME, merlo8 NAME, stopmerlo8 NAME, setup LEFT TOP,
 * refcount, flash. SETTINGS "-" stands for an empty settings path; "null" after a
 * command's LENGTH passes no data. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "linklib/link.h"

/* Loads the library named by the first argument with dlopen, binds fourteen exports by name into
   the function-pointer table L, then runs the one command named by the third argument and prints
   what it returns as key=value lines on stdout. The callbacks handed to the library only count
   their calls or keep their last arguments in file-scope variables, and each command branch prints
   those after the export returns. Two callbacks can call LinkStoping from inside the library's own
   call, to test stopping mid-transfer. A missing export ends the program with status 2 before any
   command runs. */
static struct {
  int32_t(LINK_CALL* RunLinkFlash)(char*, void*, const char*, const TLinkTypeEntry*, int32_t);
  int32_t(LINK_CALL* SetLinkPriborTypes)(char*, int32_t, int32_t);
  int32_t(LINK_CALL* UploadLinkCommand)(char*, int32_t, int32_t, int32_t, TLinkHeaderFunc, TLinkBlockFunc, TLinkEndFunc,
                                        const void*, int32_t);
  int32_t(LINK_CALL* UploadLinkRoute)(char*, int32_t, int32_t, const TLinkRouteHeader*, const TLinkRoutePoint*);
  int32_t(LINK_CALL* DownloadLinkRoute)(char*, int32_t, int32_t, const char*, const TLinkTypeEntry*, int32_t);
  int32_t(LINK_CALL* DownloadLinkRouteMerlo8)(char*, int32_t, int32_t, const char*, const TLinkTypeEntry*, int32_t,
                                              TLinkStatusFunc, TLinkProgressFunc);
  int32_t(LINK_CALL* LinkInfoPribor)(char*, void*);
  int32_t(LINK_CALL* LinkClearData)(char*);
  int32_t(LINK_CALL* LinkClearDataID)(char*, int32_t);
  int32_t(LINK_CALL* LinkStoping)(void);
  int32_t(LINK_CALL* LinkSetup)(char*, int32_t, int32_t);
  int32_t(LINK_CALL* SetLinkPriborArrayTypes)(char*, int32_t, const int32_t*, int32_t);
  int32_t(LINK_CALL* CreateLinkObj)(char*, const char*, const TLinkTypeEntry*, int32_t);
  void(LINK_CALL* DestroyLinkObj)(int32_t);
} L;

/* Exits with status 2 on a missing symbol, so no command can reach a null pointer in L. */
static void* Bind(void* lib, const char* name) {
  void* f = dlsym(lib, name);
  if (!f) {
    fprintf(stderr, "linkhost: %s missing\n", name);
    exit(2);
  }
  return f;
}

/* Writes dlsym's object pointer into the function-pointer field through a void** view, because ISO
   C has no conversion from an object pointer to a function pointer; #name makes the exported
   symbol name the same as the field name. */
#define BIND(name) *(void**)(&L.name) = Bind(lib, #name)

/* Zero-initialized, so with SETTINGS "-" every export gets an empty string; exports take it as
   char*, and info prints it after the call, so anything the library writes into it shows. */
static char g_settings[LINK_SETTINGS_PATH_SIZE];
static int g_headers, g_blocks, g_ends, g_statuses, g_progress_max, g_progress_last, g_stop_at_progress;
/* When nonzero, OnBlock calls LinkStoping on the block whose number equals it; only stopcommand
   sets it, to 1. */
static int g_stop_at_block;

/* The count is the upper 16 bits of w1 and the size the lower 16 bits of w2: w1 = 0x00030000
   prints header_count=3. */
static int32_t LINK_CALL OnHeader(int32_t w0, int32_t w1, int32_t w2) {
  (void)w0;
  ++g_headers;
  /* The frames' payload length is the BlockCount of the reply. */
  printf("header_count=%d\nheader_size=%d\n", (int)((uint32_t)w1 >> 16), (int)((uint32_t)w2 & 0xFFFF));
  return 1;
}
static int32_t LINK_CALL OnBlock(const void* data, int32_t n) {
  (void)data;
  ++g_blocks;
  if (g_stop_at_block && n == g_stop_at_block) L.LinkStoping();
  return 1;
}
static int32_t LINK_CALL OnEnd(void) {
  ++g_ends;
  return 1;
}
static int32_t LINK_CALL OnStatus(const char* text) {
  (void)text;
  ++g_statuses;
  return 1;
}
/* Keeps the latest count and current; with g_stop_at_progress set, the first report whose current
   reaches it requests a stop. */
static int32_t LINK_CALL OnProgress(int32_t first, int32_t count, int32_t current) {
  (void)first;
  g_progress_max = count;
  g_progress_last = current;
  if (g_stop_at_progress && current >= g_stop_at_progress) L.LinkStoping();
  return 1;
}

/* Prints the path the library hands over, the device type and the file's size (-1 when stat
   fails), and returns 7 whatever it is given. */
static int32_t LINK_CALL Importer(const char* file, int32_t device_type) {
  struct stat st;
  const long size = stat(file, &st) == 0 ? (long)st.st_size : -1;
  printf("import=%s\nimport_type=%d\nimport_size=%ld\n", file, (int)device_type, size);
  return 7;
}

static void PrintInfo(const TLinkDeviceInfo* i) {
  printf("type=%d\nserial=%d\nlink_version=%d\nmem_mark=%d\nmem_base=%d\n", (int)i->DeviceType, (int)i->Serial,
         (int)i->LinkVersion, (int)i->MemMark, (int)i->MemBase);
}

/* Byte i is (i*13 + seed) mod 256: seed 1 gives 1, 14, 27, 40. */
static void Pattern(uint8_t* p, size_t n, unsigned seed) {
  for (size_t i = 0; i < n; ++i) p[i] = (uint8_t)(i * 13 + seed);
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: linkhost LIBRARY SETTINGS COMMAND [ARGS...]\n");
    return 2;
  }
  /* RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here and not in the
     middle of a command. */
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    fprintf(stderr, "linkhost: %s\n", dlerror());
    return 2;
  }
  BIND(RunLinkFlash);
  BIND(SetLinkPriborTypes);
  BIND(UploadLinkCommand);
  BIND(UploadLinkRoute);
  BIND(DownloadLinkRoute);
  BIND(DownloadLinkRouteMerlo8);
  BIND(LinkInfoPribor);
  BIND(LinkClearData);
  BIND(LinkClearDataID);
  BIND(LinkStoping);
  BIND(LinkSetup);
  BIND(SetLinkPriborArrayTypes);
  BIND(CreateLinkObj);
  BIND(DestroyLinkObj);

  if (strcmp(argv[2], "-") != 0) snprintf(g_settings, sizeof g_settings, "%s", argv[2]);
  const char* cmd = argv[3];
  /* Device types 5 and 120 both map to Importer; route passes only the first entry, merlo8,
     refcount and flash pass both. */
  TLinkTypeEntry pairs[2] = {{5, Importer}, {120, Importer}};
  int32_t r = 0;

  if (strcmp(cmd, "info") == 0 || strcmp(cmd, "emptypath") == 0) {
    TLinkDeviceInfo info;
    /* The 0x5A fill makes any field the library leaves unwritten show as 1515870810 when result=1. */
    memset(&info, 0x5A, sizeof info);
    r = L.LinkInfoPribor(g_settings, &info);
    printf("result=%d\n", (int)r);
    if (r == 1) PrintInfo(&info);
    printf("settings=%s\n", g_settings);
  } else if (strcmp(cmd, "types") == 0 && argc >= 6) {
    r = L.SetLinkPriborTypes(g_settings, atoi(argv[4]), atoi(argv[5]));
    printf("result=%d\n", (int)r);
  } else if (strcmp(cmd, "arraytypes") == 0 && argc >= 5) {
    int32_t kinds[64];
    int n = 0;
    /* At most 64 kinds are taken; further arguments are dropped and n is the count actually
       passed. */
    for (int i = 5; i < argc && n < 64; ++i) kinds[n++] = atoi(argv[i]);
    r = L.SetLinkPriborArrayTypes(g_settings, atoi(argv[4]), kinds, n);
    printf("result=%d\n", (int)r);
  } else if (strcmp(cmd, "clear") == 0) {
    r = L.LinkClearData(g_settings);
    printf("result=%d\n", (int)r);
  } else if (strcmp(cmd, "clearid") == 0 && argc >= 5) {
    r = L.LinkClearDataID(g_settings, atoi(argv[4]));
    printf("result=%d\n", (int)r);
  } else if ((strcmp(cmd, "command") == 0 && argc >= 7) || (strcmp(cmd, "stopcommand") == 0 && argc >= 5)) {
    /* stopcommand fixes code 11 and index 3, takes LENGTH from argv[4] and stops at the first
       block; next= then shows whether the library answers a call after the stop. */
    const int stop = strcmp(cmd, "stopcommand") == 0;
    const int code = stop ? 11 : atoi(argv[4]);
    const int index = stop ? 3 : atoi(argv[5]);
    const int length = atoi(argv[stop ? 4 : 6]);
    /* At least one byte is allocated, so a LENGTH of 0 or below still gives a pointer, which
       Pattern leaves unfilled; LENGTH itself is passed unchanged. */
    uint8_t* data = malloc(length > 0 ? (size_t)length : 1);
    Pattern(data, length > 0 ? (size_t)length : 0, 1);
    /* Only command reads the optional "null"; stopcommand always sends its buffer. */
    const int no_data = !stop && argc >= 8 && strcmp(argv[7], "null") == 0;
    if (stop) g_stop_at_block = 1;
    r = L.UploadLinkCommand(g_settings, code, 0, index, OnHeader, OnBlock, OnEnd, no_data ? NULL : data, length);
    free(data);
    printf("result=%d\nheaders=%d\nblocks=%d\nends=%d\n", (int)r, g_headers, g_blocks, g_ends);
    if (stop) {
      TLinkDeviceInfo info;
      printf("next=%d\n", (int)L.LinkInfoPribor(g_settings, &info));
    }
  } else if (strcmp(cmd, "uploadroute") == 0 && argc >= 5) {
    const int n = atoi(argv[4]);
    TLinkRouteHeader header;
    Pattern((uint8_t*)&header, sizeof header, 3);
    /* The pattern fills every header byte, then PointCount is replaced with n, cut to int16. */
    header.PointCount = (int16_t)n;
    /* At least one element, so n of 0 or below still passes a non-null points array. */
    TLinkRoutePoint* points = calloc(n > 0 ? (size_t)n : 1, sizeof *points);
    for (int i = 0; i < n; ++i) Pattern(points[i].Bytes, sizeof points[i].Bytes, (unsigned)(i + 1));
    r = L.UploadLinkRoute(g_settings, 0, 0, &header, points);
    free(points);
    printf("result=%d\n", (int)r);
  } else if ((strcmp(cmd, "route") == 0 || strcmp(cmd, "routenoimporter") == 0) && argc >= 5) {
    const int with = strcmp(cmd, "route") == 0;
    /* Both int arguments are -1; routenoimporter passes no table and a count of 0. */
    r = L.DownloadLinkRoute(g_settings, -1, -1, argv[4], with ? pairs : NULL, with ? 1 : 0);
    printf("result=%d\n", (int)r);
  } else if ((strcmp(cmd, "merlo8") == 0 || strcmp(cmd, "stopmerlo8") == 0) && argc >= 5) {
    if (strcmp(cmd, "stopmerlo8") == 0) g_stop_at_progress = 1;
    r = L.DownloadLinkRouteMerlo8(g_settings, 0, 0, argv[4], pairs, 2, OnStatus, OnProgress);
    printf("result=%d\nstatuses=%d\nprogress_max=%d\nprogress_last=%d\n", (int)r, g_statuses, g_progress_max,
           g_progress_last);
    if (g_stop_at_progress) {
      TLinkDeviceInfo info;
      printf("next=%d\n", (int)L.LinkInfoPribor(g_settings, &info));
    }
  } else if (strcmp(cmd, "setup") == 0 && argc >= 6) {
    r = L.LinkSetup(g_settings, atoi(argv[4]), atoi(argv[5]));
    printf("result=%d\n", (int)r);
  } else if (strcmp(cmd, "refcount") == 0) {
    /* Only the first creation passes a type table; every DestroyLinkObj here gets 0, four calls
       for three creations. */
    printf("first=%d\n", (int)L.CreateLinkObj(g_settings, "", pairs, 2));
    printf("second=%d\n", (int)L.CreateLinkObj(g_settings, "", NULL, 0));
    L.DestroyLinkObj(0);
    /* Still held once: the next creation finds it. */
    printf("third=%d\n", (int)L.CreateLinkObj(g_settings, "", NULL, 0));
    L.DestroyLinkObj(0);
    L.DestroyLinkObj(0);
    L.DestroyLinkObj(0); /* none left: nothing happens */
    printf("fresh=%d\n", (int)L.CreateLinkObj(g_settings, "", NULL, 0));
    L.DestroyLinkObj(0);
  } else if (strcmp(cmd, "flash") == 0) {
    /* Passes NULL as the void* argument and an empty string as the text. */
    r = L.RunLinkFlash(g_settings, NULL, "", pairs, 2);
    printf("result=%d\n", (int)r);
  } else {
    fprintf(stderr, "linkhost: unknown command %s\n", cmd);
    dlclose(lib);
    return 2;
  }
  /* All key=value lines are flushed before the library is unloaded. */
  fflush(stdout);
  /* With LINKHOST_KEEP set the library stays loaded until the process exits. */
  if (!getenv("LINKHOST_KEEP")) dlclose(lib);
  return 0;
}
