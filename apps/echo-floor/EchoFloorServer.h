#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "RecordScanner.h"

namespace vistrand::floor {

// The floor for the workstation round trip: a single-threaded epoll TCP server
// that answers every record it reads with the reply command 41 gets
// (start, the record's code, separator, "OK", end) and does nothing else. It
// speaks the same framing as the socket component, so a client measures the
// kernel's and its own share of a round trip against it.
class EchoFloorServer {
 public:
  EchoFloorServer() = default;
  ~EchoFloorServer();
  EchoFloorServer(const EchoFloorServer&) = delete;
  EchoFloorServer& operator=(const EchoFloorServer&) = delete;

  // Listens on address:port (port 0: a free one); false with the reason in error.
  bool Listen(const std::string& address, std::uint16_t port, std::string& error);
  std::uint16_t Port() const { return port_; }

  // Serves until stopDescriptor becomes readable (a signalfd or an eventfd),
  // or inputDescriptor (when given) reaches its end.
  void Run(int stopDescriptor, int inputDescriptor = -1);

 private:
  struct Connection {
    RecordScanner scanner;
    std::string unsent;  // what the kernel did not take at once
  };

  void AcceptAll();
  void Read(int descriptor, Connection& connection);
  void Write(int descriptor, Connection& connection, const std::string& bytes);
  void Close(int descriptor);

  std::unordered_map<int, Connection> connections_;
  std::string replies_;  // the replies to one read, sent with one write
  int listener_ = -1;
  int epoll_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace vistrand::floor
