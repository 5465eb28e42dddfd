#pragma once

#include <QByteArray>
#include <cstdint>

namespace vistrand {

// Cuts a byte stream into records: a record runs from a start character to
// the next end character, both included. Bytes outside any record are
// dropped; a record that grows past the limit is reported, never held.
class RecordFramer {
 public:
  enum class Outcome { NeedMore, Record, Oversized };
  struct Step {
    Outcome outcome = Outcome::NeedMore;
    QByteArray record;         // the record, for Outcome::Record
    std::int64_t dropped = 0;  // bytes outside any record thrown away by this step
  };

  explicit RecordFramer(std::int32_t maxRecordBytes) : maxRecordBytes_(maxRecordBytes) {}

  void Feed(const QByteArray& bytes) { pending_.append(bytes); }
  // The next record of what was fed, or what keeps it from being one.
  Step Next();

  void SetLimit(std::int32_t maxRecordBytes) { maxRecordBytes_ = maxRecordBytes; }
  std::int32_t Limit() const { return maxRecordBytes_; }
  // Bytes of a record begun but not yet ended.
  qsizetype PendingBytes() const { return pending_.size(); }

 private:
  QByteArray pending_;
  std::int32_t maxRecordBytes_;
};

}  // namespace vistrand
