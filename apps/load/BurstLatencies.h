#pragma once

#include <QHash>
#include <QString>
#include <deque>
#include <vector>

namespace vistrand::load {

// Matches the host events of a burst to the reports that raised them. A
// report is expected as a key (DVR address, host event number, event text)
// with the time it was sent; the host event with that key, when it comes,
// gives one latency. Equal keys are matched in order.
class BurstLatencies {
 public:
  static QString Key(const QString& dvrAddress, const QString& eventId, const QString& text);

  void Expect(const QString& key, double sentMs);
  // True when the event was one the burst expected.
  bool Seen(const QString& key, double seenMs);

  int Expected() const { return expected_; }
  int Matched() const { return int(latenciesMs_.size()); }
  const std::vector<double>& LatenciesMs() const { return latenciesMs_; }
  double LastSeenMs() const { return lastSeenMs_; }

 private:
  QHash<QString, std::deque<double>> waiting_;
  std::vector<double> latenciesMs_;
  int expected_ = 0;
  double lastSeenMs_ = 0;
};

}  // namespace vistrand::load
