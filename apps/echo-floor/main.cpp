// vistrand-echo-floor: the floor that workstation round trips are measured
// against. Prints "listening ADDRESS:PORT" once it listens, then serves until
// SIGTERM or SIGINT, or with --exit-with-stdin until its standard input ends
// (so that a benchmark that dies leaves no floor behind).
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "EchoFloorServer.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: vistrand-echo-floor [--address IPV4] [--port N] [--exit-with-stdin]\n"
               "  defaults: 127.0.0.1, a free port\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string address = "127.0.0.1";
  long port = 0;
  bool exitWithInput = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--exit-with-stdin") {
      exitWithInput = true;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    if (option == "--address") {
      address = argv[++i];
    } else if (option == "--port") {
      char* end = nullptr;
      port = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || port < 0 || port > 65535) return Usage();
    } else {
      return Usage();
    }
  }
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
  const int stop = signalfd(-1, &stopSignals, SFD_CLOEXEC);

  vistrand::floor::EchoFloorServer server;
  std::string error;
  if (stop < 0 || !server.Listen(address, std::uint16_t(port), error)) {
    std::fprintf(stderr, "vistrand-echo-floor: %s\n", stop < 0 ? std::strerror(errno) : error.c_str());
    return 1;
  }
  std::printf("listening %s:%u\n", address.c_str(), unsigned(server.Port()));
  std::fflush(stdout);
  server.Run(stop, exitWithInput ? STDIN_FILENO : -1);
  return 0;
}
