#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace vistrand {

// One record of a workstation message, as the command table reads it: its
// row of the message's table (as wide as the widest record) and the number of
// fields it really had.
class CommandRecord {
 public:
  CommandRecord(const std::vector<QByteArray>& row, int highestField)
      : row_(row), highestField_(highestField) {}

  // Field k as text; past the table's width it raises a Failure ("Subscript out of range").
  QString Field(int k) const;
  std::int16_t Int16(int k) const;  // raises as the platform's conversion does
  std::int32_t Int32(int k) const;
  // Field k as it arrived (Latin-1); past the table's width it raises as Field does.
  QByteArrayView Bytes(int k) const;
  // The highest field index of this record (n), and the table's column count.
  int HighestField() const { return highestField_; }
  int TableColumns() const { return static_cast<int>(row_.size()); }

 private:
  const std::vector<QByteArray>& row_;
  int highestField_;
};

// The highest field index of each record of a message that the token parser
// accepted, in order: the fields each record carries, not the table's width.
std::vector<int> RecordHighestFields(const QByteArray& message, char start, char end, char separator);

}  // namespace vistrand
