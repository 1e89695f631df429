// tarnel-instrument: serves a described test instrument on a pseudo-terminal or on
// TCP at 127.0.0.1 until it is interrupted.
//   tarnel-instrument DESCRIPTION.ini --pty
//   tarnel-instrument DESCRIPTION.ini --tcp [PORT] [--converter]
//       (--converter: a serial instrument behind a serial-to-network converter, its
//       late replies on the newest connection)
//   ... [--fault KIND:CODE:BLOCK[:VALUE[:TIMES]]]  (KIND: checksum, short, silence,
//       blocksize, longblock, late, trailing; late answers VALUE ms late, the next
//       TIMES requests of that block (default every one) and nothing else meanwhile;
//       trailing sends VALUE bytes after the reply)
//   ... [--reply-ms MIN[:MAX]]  every reply takes MIN ms, or MIN to MAX ms; requests
//       that come meanwhile are answered in order
// Descriptions beside this file: example.ini, tester.ini (the cable tester) and
// edge.ini (measurements the importer takes mixed with ones it refuses).
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/instrument/instrument.h"

using namespace tarnel::instrument;

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

bool ParseFault(const std::string& s, TFault& f) {
  char kind[32] = {};
  int code = -1, block = -1, value = 0, times = -1;
  if (std::sscanf(s.c_str(), "%31[a-z]:%d:%d:%d:%d", kind, &code, &block, &value, &times) < 3) return false;
  const std::string k = kind;
  if (k == "checksum")
    f.kind = TFaultKind::BadChecksum;
  else if (k == "short")
    f.kind = TFaultKind::ShortReply;
  else if (k == "silence")
    f.kind = TFaultKind::Silence;
  else if (k == "blocksize")
    f.kind = TFaultKind::BlockSize;
  else if (k == "longblock")
    f.kind = TFaultKind::LongBlock;
  else if (k == "late")
    f.kind = TFaultKind::Delay;
  else if (k == "trailing")
    f.kind = TFaultKind::Trailing;
  else
    return false;
  f.code = code;
  f.block = block;
  f.value = value;
  f.times = times;
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: tarnel-instrument DESCRIPTION.ini (--pty | --tcp [PORT] [--converter])\n"
               "       [--fault KIND:CODE:BLOCK[:VALUE[:TIMES]]]...\n"
               "       [--reply-ms MIN[:MAX]]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  TInstrument inst;
  std::string error;
  if (!LoadDescription(argv[1], inst, &error)) {
    std::fprintf(stderr, "tarnel-instrument: %s\n", error.c_str());
    return 1;
  }
  bool pty = false, tcp = false, converter = false;
  int port = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--pty") {
      pty = true;
    } else if (a == "--tcp") {
      tcp = true;
      if (i + 1 < argc && argv[i + 1][0] != '-') port = std::atoi(argv[++i]);
    } else if (a == "--converter") {
      converter = true;
    } else if (a == "--reply-ms" && i + 1 < argc) {
      int lo = 0, hi = 0;
      const int n = std::sscanf(argv[++i], "%d:%d", &lo, &hi);
      if (n < 1 || lo < 0 || (n == 2 && hi < lo)) return Usage();
      inst.reply_ms = lo;
      inst.reply_ms_max = n == 2 ? hi : lo;
    } else if (a == "--fault" && i + 1 < argc) {
      TFault f{TFaultKind::Silence};
      if (!ParseFault(argv[++i], f)) return Usage();
      inst.faults.push_back(f);
    } else {
      return Usage();
    }
  }
  if (pty == tcp || (converter && !tcp)) return Usage();
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  TPtyServer pty_server(inst);
  TTcpServer tcp_server(inst);
  tcp_server.SetConverter(converter);
  if (pty) {
    if (!pty_server.Start(&error)) {
      std::fprintf(stderr, "tarnel-instrument: %s\n", error.c_str());
      return 1;
    }
    std::printf("serial device: %s\n", pty_server.DevicePath().c_str());
  } else {
    if (!tcp_server.Start(port, &error)) {
      std::fprintf(stderr, "tarnel-instrument: %s\n", error.c_str());
      return 1;
    }
    std::printf("listening on 127.0.0.1:%d\n", tcp_server.Port());
  }
  std::fflush(stdout);
  while (!g_stop) pause();
  return 0;
}
