#include "host/ShutdownSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "foundation/Log.h"

namespace vistrand::host {
namespace {

// The write end of the pipe and whether the backstop is armed, for the
// signal handlers: the only process-wide values here, since a signal handler
// cannot reach an object.
volatile std::sig_atomic_t writeEnd = -1;
volatile std::sig_atomic_t backstopArmed = 0;

constexpr int kSecondSignalSeconds = 1;

void OnSignal(int signalNumber) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signalNumber);
  if (writeEnd >= 0) [[maybe_unused]]
    auto ignored = ::write(writeEnd, &byte, 1);
  // The loop is asked to end at once; should it not, the backstop does. A reload is no way out.
  if (backstopArmed && signalNumber != SIGHUP) {
    const unsigned left = ::alarm(kSecondSignalSeconds);
    if (left != 0 && left < kSecondSignalSeconds) ::alarm(left);
  }
  errno = saved;
}

// Only async-signal-safe calls: the event loop may be the thing that is stuck.
void OnBackstop(int) {
  static const char kLine[] = "vistrand: the closing did not end in time; the process ends (status 1)\n";
  [[maybe_unused]] auto ignored = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
  ::_exit(1);
}

void SetHandler(int signalNumber, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signalNumber, &action, nullptr);
}

}  // namespace

ShutdownSignals::ShutdownSignals(QObject* parent) : QObject(parent) {
  if (writeEnd >= 0 || ::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    LogAlwaysEventFile(QStringLiteral(
        "Vistrand host, ShutdownSignals() ??? ERROR, cannot watch SIGTERM, SIGINT and SIGHUP"));
    return;
  }
  writeEnd = pipe_[1];
  notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &ShutdownSignals::readPipe);
  SetHandler(SIGTERM, OnSignal);
  SetHandler(SIGINT, OnSignal);
  SetHandler(SIGHUP, OnSignal);
}

ShutdownSignals::~ShutdownSignals() {
  if (!notifier_) return;
  if (backstopArmed) {
    ::alarm(0);
    backstopArmed = 0;
    SetHandler(SIGALRM, SIG_DFL);
  }
  SetHandler(SIGTERM, SIG_DFL);
  SetHandler(SIGINT, SIG_DFL);
  SetHandler(SIGHUP, SIG_DFL);
  writeEnd = -1;
  notifier_.reset();
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

void ShutdownSignals::armBackstop(int seconds) {
  if (!notifier_) return;
  SetHandler(SIGALRM, OnBackstop);
  ::alarm(static_cast<unsigned>(std::max(1, seconds)));
  backstopArmed = 1;
}

void ShutdownSignals::readPipe() {
  unsigned char bytes[16];
  ssize_t count = 0;
  while ((count = ::read(pipe_[0], bytes, sizeof bytes)) > 0)
    for (ssize_t i = 0; i < count; ++i) emit received(bytes[i]);
}

}  // namespace vistrand::host
