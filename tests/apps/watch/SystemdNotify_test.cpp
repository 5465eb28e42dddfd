/*
 * Runs the service against a datagram socket that the test owns and checks the order and content
 * of what the service reports through NOTIFY_SOCKET. NotifySocket binds the path before the
 * service starts and collects the incoming lines in one list, which the test polls. Reading is
 * driven by QSocketNotifier, so lines arrive while the event loop runs, which is what the waits
 * provide. The list keeps arrival order, and the status-before-ready check relies on that.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QSocketNotifier>

#include "client/EventWait.h"
#include "watch/WatchedSite.h"

namespace vistrand::test {
namespace {

// A datagram socket of the test that stands for systemd's notify socket.
class NotifySocket {
 public:
  explicit NotifySocket(const QString& path) : path_(path) {
    // Non-blocking, because read() drains the socket until recv fails; a blocking socket would
    // hang there once the queue is empty.
    descriptor_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    // The copy stops one byte short of sun_path, so the zeroed structure still ends the path with
    // a null.
    std::memcpy(address.sun_path, name.constData(),
                std::min<std::size_t>(name.size(), sizeof address.sun_path - 1));
    bound_ = ::bind(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    notifier_ = std::make_unique<QSocketNotifier>(descriptor_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { read(); });
  }
  ~NotifySocket() {
    // The notifier goes before the descriptor is closed, so it never watches a closed or reused
    // descriptor.
    notifier_.reset();
    ::close(descriptor_);
  }
  bool bound() const { return bound_; }
  const QStringList& messages() const { return messages_; }
  bool received(const QString& message) const { return messages_.contains(message); }

 private:
  void read() {
    char buffer[4096];
    ssize_t n = 0;
    // One wake-up may cover several datagrams, and one datagram several lines: "READY=1\nSTATUS=x"
    // becomes two entries.
    while ((n = ::recv(descriptor_, buffer, sizeof buffer, 0)) > 0)
      for (const QByteArray& line : QByteArray(buffer, n).split('\n'))
        if (!line.isEmpty()) messages_ << QString::fromUtf8(line);
  }

  QString path_;
  int descriptor_ = -1;
  bool bound_ = false;
  std::unique_ptr<QSocketNotifier> notifier_;
  QStringList messages_;
};

class SystemdNotifyTest : public WatchedSite {};

TEST_F(SystemdNotifyTest, ReadyStatusWatchdogAndStoppingReachTheNotifySocket) {
  NotifySocket systemd(pathOf(QStringLiteral("notify")));
  ASSERT_TRUE(systemd.bound());
  build(kLobbyOnly);
  QProcessEnvironment additions;
  // environment() strips NOTIFY_SOCKET, but startService() inserts these additions afterwards, so
  // the value set here reaches the service.
  additions.insert(QStringLiteral("NOTIFY_SOCKET"), pathOf(QStringLiteral("notify")));
  additions.insert(QStringLiteral("WATCHDOG_USEC"), QStringLiteral("1000000"));
  startService(additions);

  ASSERT_TRUE(ws::WaitUntil([&] { return systemd.received(QStringLiteral("READY=1")); }, 30000))
      << systemd.messages().join(u'\n').toStdString();
  // The status line follows the DVR from connecting to logged in.
  ASSERT_TRUE(ws::WaitUntil(
      [&] { return systemd.received(QStringLiteral("STATUS=1 of 1 DVRs logged in, 0 rows waiting")); },
      30000))
      << systemd.messages().join(u'\n').toStdString();
  // The status line is set before readiness is told.
  const QStringList statusLines = systemd.messages().filter(QRegularExpression(QStringLiteral("^STATUS=")));
  ASSERT_FALSE(statusLines.isEmpty());
  // indexOf gives the first occurrence, and both entries are known to be present by now, so a -1
  // for a missing one cannot distort the comparison.
  EXPECT_LT(systemd.messages().indexOf(statusLines.first()),
            systemd.messages().indexOf(QStringLiteral("READY=1")));
  // With a 1 s watchdog the loop speaks at least every half second.
  ASSERT_TRUE(
      ws::WaitUntil([&] { return systemd.messages().count(QStringLiteral("WATCHDOG=1")) >= 3; }, 5000))
      << systemd.messages().join(u'\n').toStdString();
  EXPECT_FALSE(systemd.received(QStringLiteral("STOPPING=1")));

  stopService();
  // The result is ignored because the expectation after it repeats the check and prints the
  // messages.
  ws::WaitUntil([&] { return systemd.received(QStringLiteral("STOPPING=1")); }, 5000);
  EXPECT_TRUE(systemd.received(QStringLiteral("STOPPING=1"))) << systemd.messages().join(u'\n').toStdString();
  EXPECT_TRUE(serviceOutput().contains(QStringLiteral("every DVR closed"))) << serviceOutput().toStdString();
}

}  // namespace
}  // namespace vistrand::test
