#pragma once

#include <QtGlobal>
#include <memory>

namespace vistrand::test {

// A TCP port on 127.0.0.1 held for the test as long as this object lives: a
// socket bound to it, address reusable and not listening. Nothing else gets
// the port meanwhile (no other bind to port 0, no outgoing connection's own
// port, which a probe that lets go at once cannot promise with many tests
// running side by side), yet a server socket can still listen on it, and a
// connection to it is refused until one does.
class ReservedPort {
 public:
  ReservedPort();
  ~ReservedPort();
  ReservedPort(const ReservedPort&) = delete;
  ReservedPort& operator=(const ReservedPort&) = delete;

  // 0 when no port could be held.
  quint16 port() const { return port_; }

 private:
  int descriptor_ = -1;
  quint16 port_ = 0;
};

// A port above minimum, held as ReservedPort holds one; null when none came in
// a hundred tries. The ports below it tried meanwhile are let go again.
std::unique_ptr<ReservedPort> ReservePortAbove(quint16 minimum);

}  // namespace vistrand::test
