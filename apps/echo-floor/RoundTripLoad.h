#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "RecordScanner.h"

namespace vistrand::floor {

// What one run of round trips measured.
struct RoundTripFigures {
  std::vector<double> latenciesUs;  // one per reply, in the order they came
  double seconds = 0;               // from the first send to the last reply
  std::int64_t otherRecords = 0;    // records that were not replies (event records)
  bool complete = false;            // every command was answered in time
  std::string error;                // why not, when not
};

// Workstations that keep one command each in flight: each sends a record,
// waits for the reply with the same code, and sends the next. It runs on the
// calling thread on its own epoll descriptor and shares nothing with the
// server it measures, so a server in the same process can run its own event
// loop on another thread meanwhile. No authentication: for loopback servers
// without a secret.
class RoundTripLoad {
 public:
  RoundTripLoad() = default;
  ~RoundTripLoad();
  RoundTripLoad(const RoundTripLoad&) = delete;
  RoundTripLoad& operator=(const RoundTripLoad&) = delete;

  // Opens clients connections to address:port; false with the reason in error.
  bool Connect(const std::string& address, std::uint16_t port, int clients, std::string& error);
  // commandsPerClient round trips on every client of the record with these
  // fields (joined by the separator); a reply is the record with its code.
  RoundTripFigures Run(const std::string& command, int commandsPerClient, int timeoutMs = 60000);
  // Closes the connections; the server sees every one of them end.
  void Close();
  int Clients() const { return int(clients_.size()); }

 private:
  struct Client {
    int descriptor = -1;
    RecordScanner scanner;
    std::int64_t sentAtNs = 0;
    int left = 0;
  };

  std::vector<Client> clients_;
  int epoll_ = -1;
};

// The value below which the given fraction of values lies (nearest rank); 0 for none.
double Percentile(std::vector<double> values, double fraction);

}  // namespace vistrand::floor
