/*
 * Runs the listener tests over TCP on the loopback address and over a local socket file. The
 * fixture opens the listener, collects the descriptors that its accepted signal hands out, and
 * closes them itself. A connect completes in the kernel's backlog without the listener's help, so
 * a test decides when accepting happens: by running the event loop or by calling AcceptPending
 * directly. One further test checks refused addresses and ports without the fixture.
 */
#include "foundation/ListeningSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstring>
#include <vector>

#include "support/DescriptorExhaustion.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand::test {
namespace {

struct Peer {
  int descriptor = -1;
  // A descriptor of -1 means that there is no socket to close.
  ~Peer() {
    if (descriptor >= 0) ::close(descriptor);
  }
};

enum class Kind { Tcp, Local };

class ListeningSocketTest : public ProgramFolderFixture, public ::testing::WithParamInterface<Kind> {
 protected:
  void SetUp() override {
    ProgramFolderFixture::SetUp();
    // Each descriptor is kept here because the fixture has to close it in TearDown.
    QObject::connect(&listener, &ListeningSocket::accepted,
                     [this](int descriptor) { accepted.push_back(descriptor); });
    // Port 0 lets the kernel pick a free port, which Connect then asks the listener for.
    if (GetParam() == Kind::Tcp)
      ASSERT_TRUE(listener.ListenTcp(QStringLiteral("127.0.0.1"), 0)) << listener.ErrorString().toStdString();
    else
      ASSERT_TRUE(listener.ListenLocal(pathOf(QStringLiteral("test.sock")), 0600))
          << listener.ErrorString().toStdString();
  }
  void TearDown() override {
    for (const int descriptor : accepted) ::close(descriptor);
    listener.Close();
    ProgramFolderFixture::TearDown();
  }
  // A connection that the kernel completes into the backlog before anything is accepted.
  void Connect(Peer& peer) {
    if (GetParam() == Kind::Tcp) {
      peer.descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(listener.Port());
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      ASSERT_EQ(::connect(peer.descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    } else {
      peer.descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      // Zeroing the structure supplies the null that ends the path copied in below.
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const QByteArray path = listener.Address().toLocal8Bit();
      std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
      ASSERT_EQ(::connect(peer.descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
  }
  // Runs the event loop for ms, counting its passes.
  int RunFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    int passes = 0;
    while (clock.elapsed() < ms) {
      // This returns as soon as nothing is pending, so an idle loop spins through many passes
      // until the time is up.
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      ++passes;
    }
    return passes;
  }
  int LinesWith(const QString& part) const {
    int count = 0;
    for (const QString& line : mainLogLines()) count += line.contains(part) ? 1 : 0;
    return count;
  }

  ListeningSocket listener{QStringLiteral("test port")};
  std::vector<int> accepted;
};

TEST_P(ListeningSocketTest, HandsOnEveryConnection) {
  Peer first, second;
  Connect(first);
  Connect(second);
  RunFor(100);
  EXPECT_EQ(accepted.size(), 2u);
  EXPECT_FALSE(listener.IsPaused());
}

TEST_P(ListeningSocketTest, OutOfDescriptorsPausesWithOneLineAndAcceptsAgainOnceTheyAreFree) {
  Peer waiting;
  Connect(waiting);
  {
    // Comes after Connect, because the peer needs a descriptor of its own; its connection is
    // already in the backlog by now.
    DescriptorExhaustion exhaustion;
    listener.AcceptPending();
    EXPECT_TRUE(listener.IsPaused());
    // The retries find no descriptor either: no connection, no second line, and the
    // notifier is off, so the loop is not woken again and again for the waiting peer.
    for (int retry = 0; retry < 5; ++retry) listener.AcceptPending();
    EXPECT_TRUE(accepted.empty());
    exhaustion.Release();
  }
  // AcceptPending has been called six times without a free descriptor, yet the log holds a single
  // line for it.
  EXPECT_EQ(LinesWith(QStringLiteral("test port ")), 1) << mainLogLines().join(u'\n').toStdString();
  EXPECT_TRUE(MainLogHas(QStringLiteral("??? ERROR, accept failed: Too many open files")));
  // The retry timer takes the waiting connection by itself.
  for (int i = 0; i < 50 && accepted.empty(); ++i) RunFor(20);
  // The loop above gave the timer up to 50 rounds of 20 ms, about a second, and stopped at the
  // first descriptor.
  ASSERT_EQ(accepted.size(), 1u);
  EXPECT_FALSE(listener.IsPaused());
  EXPECT_TRUE(
      MainLogHas(QStringLiteral("test port ") + listener.Address() + QStringLiteral(" accepts again after")));
  // And the next connection comes in through the notifier again.
  Peer later;
  Connect(later);
  RunFor(100);
  EXPECT_EQ(accepted.size(), 2u);
}

TEST_P(ListeningSocketTest, AClosedListenerTakesNothingAndALocalOneLeavesNoFile) {
  // Taken before Close, so that the file check below does not depend on what a closed listener
  // reports.
  const QString address = listener.Address();
  listener.Close();
  EXPECT_FALSE(listener.IsListening());
  listener.AcceptPending();
  EXPECT_TRUE(accepted.empty());
  if (GetParam() == Kind::Local) {
    EXPECT_NE(::access(address.toLocal8Bit().constData(), F_OK), 0);
  }
}

// The last argument names the variants, so a test shows up as
// Kinds/ListeningSocketTest.HandsOnEveryConnection/Tcp and not with a bare index.
INSTANTIATE_TEST_SUITE_P(Kinds, ListeningSocketTest, ::testing::Values(Kind::Tcp, Kind::Local),
                         [](const auto& info) { return info.param == Kind::Tcp ? "Tcp" : "Local"; });

TEST(ListeningSocketAddressTest, RefusesWhatIsNotAnAddressAndAPortInUse) {
  ListeningSocket first(QStringLiteral("first")), second(QStringLiteral("second"));
  // A host name is refused, even this one; only a numeric address will do.
  EXPECT_FALSE(first.ListenTcp(QStringLiteral("localhost"), 0));
  EXPECT_EQ(first.ErrorString(), QStringLiteral("localhost is not an address"));
  ASSERT_TRUE(first.ListenTcp(QStringLiteral("127.0.0.1"), 0));
  EXPECT_NE(first.Port(), 0);
  // The first listener still holds this port, so the second gets the system's own error text.
  EXPECT_FALSE(second.ListenTcp(QStringLiteral("127.0.0.1"), first.Port()));
  EXPECT_EQ(second.ErrorString(), QStringLiteral("Address already in use"));
  // A refused attempt leaves the object usable: it now listens on the IPv6 loopback address, which
  // the host must offer.
  ASSERT_TRUE(second.ListenTcp(QStringLiteral("::1"), 0)) << second.ErrorString().toStdString();
}

}  // namespace
}  // namespace vistrand::test
