#include "foundation/ListeningSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <array>
#include <cerrno>
#include <cstring>

#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/ProcessParts.h"

namespace vistrand {
namespace {

const QString kHead = QStringLiteral("Vistrand, ListeningSocket, ");
constexpr int kBacklog = 128;

QString ErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Errors of accept that leave the listener sound: the next connection may come in at once.
bool TransientAcceptError(int error) {
  switch (error) {
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case EPERM:  // a firewall rule refused this one
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EOPNOTSUPP:
      return true;
    default:
      return false;
  }
}

// Descriptors the process keeps in reserve for the line that says it has run
// out: the main log opens its file for every entry, which would fail too. More
// than one, since writing the line may take more than the file (a sanitized
// build's runtime checks open a pipe of their own).
constexpr std::size_t kSpareDescriptors = 4;

struct SpareDescriptorSet {
  SpareDescriptorSet() {
    for (int& spare : spares) spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  }
  ~SpareDescriptorSet() {
    for (int spare : spares)
      if (spare >= 0) ::close(spare);
  }
  SpareDescriptorSet(const SpareDescriptorSet&) = delete;
  SpareDescriptorSet& operator=(const SpareDescriptorSet&) = delete;
  std::array<int, kSpareDescriptors> spares{};
};

std::array<int, kSpareDescriptors>& SpareDescriptors() { return ProcessPart<SpareDescriptorSet>().spares; }

// Writes line with the spare descriptors given back for it, then takes them again.
void LogWithSpareDescriptor(const QString& line) {
  auto& spares = SpareDescriptors();
  for (int& spare : spares)
    if (spare >= 0) ::close(spare);
  LogAlwaysEventFile(line);
  for (int& spare : spares) spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

}  // namespace

ListeningSocket::ListeningSocket(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {
  retry_.setSingleShot(true);
  retry_.setInterval(kRetryMs);
  connect(&retry_, &QTimer::timeout, this, &ListeningSocket::AcceptPending);
  SpareDescriptors();
}

ListeningSocket::~ListeningSocket() { Close(); }

bool ListeningSocket::Fail(const QString& what) {
  errorString_ = what;
  return false;
}

bool ListeningSocket::ListenTcp(const QString& address, quint16 port) {
  Close();
  sockaddr_storage storage{};
  socklen_t length = 0;
  const QByteArray text = address.toLatin1();
  auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
  auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
  if (::inet_pton(AF_INET, text.constData(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    length = sizeof v4;
  } else if (::inet_pton(AF_INET6, text.constData(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    length = sizeof v6;
  } else {
    return Fail(address + QStringLiteral(" is not an address"));
  }
  const int descriptor = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return Fail(ErrorText(errno));
  const int on = 1;
  ::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (storage.ss_family == AF_INET6) ::setsockopt(descriptor, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&storage), length) != 0 ||
      ::listen(descriptor, kBacklog) != 0) {
    const int error = errno;
    ::close(descriptor);
    return Fail(ErrorText(error));
  }
  sockaddr_storage bound{};
  socklen_t boundLength = sizeof bound;
  ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&bound), &boundLength);
  port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(bound).sin6_port
                                            : reinterpret_cast<const sockaddr_in&>(bound).sin_port);
  address_ = address;
  Listening(descriptor);
  return true;
}

bool ListeningSocket::ListenLocal(const QString& path, int mode) {
  Close();
  const QByteArray file = QFile::encodeName(path);
  sockaddr_un local{};
  if (file.isEmpty() || std::size_t(file.size()) >= sizeof local.sun_path)
    return Fail(QStringLiteral("the path is too long for a local socket"));
  local.sun_family = AF_UNIX;
  std::memcpy(local.sun_path, file.constData(), std::size_t(file.size()));
  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return Fail(ErrorText(errno));
  ::unlink(file.constData());
  // The mode is set before listen: nobody can connect to a file not yet listened on.
  if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
      ::chmod(file.constData(), mode_t(mode)) != 0 || ::listen(descriptor, kBacklog) != 0) {
    const int error = errno;
    ::close(descriptor);
    ::unlink(file.constData());
    return Fail(ErrorText(error));
  }
  address_ = path;
  localPath_ = path;
  port_ = 0;
  Listening(descriptor);
  return true;
}

void ListeningSocket::Listening(int descriptor) {
  descriptor_ = descriptor;
  errorString_.clear();
  paused_ = false;
  notifier_ = std::make_unique<QSocketNotifier>(descriptor_, QSocketNotifier::Read);
  notifier_->setEnabled(accepting_);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &ListeningSocket::AcceptPending);
}

void ListeningSocket::Close() {
  retry_.stop();
  notifier_.reset();
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  if (!localPath_.isEmpty()) ::unlink(QFile::encodeName(localPath_).constData());
  localPath_.clear();
  paused_ = false;
}

void ListeningSocket::SetAccepting(bool on) {
  accepting_ = on;
  if (notifier_ && !paused_) notifier_->setEnabled(on);
  if (on && !paused_ && descriptor_ >= 0) AcceptPending();
}

void ListeningSocket::AcceptPending() {
  if (descriptor_ < 0 || !accepting_) return;
  for (int taken = 0; taken < kAcceptsPerWake && descriptor_ >= 0 && accepting_; ++taken) {
    const int connection = ::accept4(descriptor_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (connection < 0) {
      const int error = errno;
      if (TransientAcceptError(error)) continue;
      if (error != EAGAIN && error != EWOULDBLOCK) return Pause(error);
      // The backlog is empty (its peers left): the next connection tries again.
      Resume();
      return;
    }
    Resume();
    emit accepted(connection);
  }
}

void ListeningSocket::Resume() {
  if (!paused_) return;
  paused_ = false;
  retry_.stop();
  if (pauseLogged_)
    LogAlwaysEventFile(kHead + name_ + u' ' + address_ + QStringLiteral(" accepts again after ") +
                       QString::number(MonotonicMilliseconds() - pausedSinceMs_) + QStringLiteral(" ms, ") +
                       QString::number(retries_) + QStringLiteral(" retries"));
  pauseLogged_ = false;
  if (notifier_) notifier_->setEnabled(accepting_);
}

void ListeningSocket::Pause(int error) {
  if (notifier_) notifier_->setEnabled(false);
  retry_.start();
  if (paused_) {
    ++retries_;
    return;
  }
  paused_ = true;
  retries_ = 0;
  pausedSinceMs_ = MonotonicMilliseconds();
  const RepeatLimiter::Decision decision = pauseLines_.Note(name_, pausedSinceMs_);
  pauseLogged_ = decision.write;
  if (!decision.write) return;
  QString line = kHead + name_ + u' ' + address_ + QStringLiteral(" ??? ERROR, accept failed: ") +
                 ErrorText(error) +
                 QStringLiteral(", connections wait until descriptors are free (retry every ") +
                 QString::number(kRetryMs) + QStringLiteral(" ms)");
  if (decision.heldBack > 0)
    line += QStringLiteral(" (and ") + QString::number(decision.heldBack) +
            QStringLiteral(" more pauses in the last minute)");
  LogWithSpareDescriptor(line);
}

}  // namespace vistrand
