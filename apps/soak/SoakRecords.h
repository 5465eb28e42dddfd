#pragma once

#include <QByteArray>
#include <QRandomGenerator>

namespace vistrand::soak {

// The records a soaking workstation sends: valid commands of every kind that
// does not need an answer from the DVR, and malformed ones (random bytes,
// control characters in fields, codes that are no number, missing fields,
// unknown codes, oversized records, text between records).
class SoakRecords {
 public:
  explicit SoakRecords(quint32 seed) : random_(seed) {}
  // The next record; malformedShare of a hundred are malformed.
  QByteArray Next(int malformedShare);
  // True when the last record was one the server closes the connection for.
  bool LastClosesTheConnection() const { return closes_; }

 private:
  QByteArray Valid();
  QByteArray Malformed();
  QByteArray RandomText(int longest);
  QRandomGenerator random_;
  bool closes_ = false;
};

}  // namespace vistrand::soak
