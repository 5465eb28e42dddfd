#pragma once

#include <QByteArray>
#include <QByteArrayView>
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
    // The record, for Outcome::Record: a view of the framer's bytes, valid until the next Feed or Next.
    QByteArrayView record;
    std::int64_t dropped = 0;  // bytes outside any record thrown away by this step
  };

  explicit RecordFramer(std::int32_t maxRecordBytes) : maxRecordBytes_(maxRecordBytes) {}

  void Feed(QByteArrayView bytes);
  // The next record of what was fed, or what keeps it from being one.
  Step Next();

  void SetLimit(std::int32_t maxRecordBytes) { maxRecordBytes_ = maxRecordBytes; }
  std::int32_t Limit() const { return maxRecordBytes_; }
  // Bytes of a record begun but not yet ended.
  qsizetype PendingBytes() const { return pending_.size() - taken_; }

 private:
  // Lets go of the record handed out last.
  void DropTaken();

  QByteArray pending_;
  qsizetype taken_ = 0;  // the front of pending_ that the last record's view still shows
  std::int32_t maxRecordBytes_;
};

}  // namespace vistrand
