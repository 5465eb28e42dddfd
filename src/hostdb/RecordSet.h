#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace vistrand {

// The rows a stored procedure returned, read by column name (names compare
// without regard to case). A null value is an invalid QVariant, so it is told
// apart from an empty text. Like a forward-only cursor it has a current row:
// the first after the run, the next after MoveNext, none at the end.
class RecordSet {
 public:
  using Row = std::vector<QVariant>;

  RecordSet() = default;
  RecordSet(QStringList columns, std::vector<Row> rows);

  const QStringList& Columns() const { return columns_; }
  int RowCount() const { return static_cast<int>(rows_.size()); }
  bool AtEnd() const { return current_ >= rows_.size(); }
  void MoveNext();

  // The column's value in the current row. Raises a Failure when there is no
  // current row or no such column.
  QVariant Field(const QString& column) const;
  // The column's value as text; a null value gives "".
  QString Text(const QString& column) const;
  // The column's value in row (0-based), raising as Field does.
  QVariant Value(int row, const QString& column) const;

 private:
  int ColumnIndex(const QString& column) const;

  QStringList columns_;
  std::vector<Row> rows_;
  std::size_t current_ = 0;
};

}  // namespace vistrand
