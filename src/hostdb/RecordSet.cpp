/*
 * Reads a finished run's rows by column name. Text goes through Field, Field through Value at the
 * current row, and Value finds the column with ColumnIndex, so the checks for a missing row or
 * column sit in one place for all three.
 */
#include "hostdb/RecordSet.h"

#include "hostdb/DatabaseErrors.h"

namespace vistrand {

RecordSet::RecordSet(QStringList columns, std::vector<Row> rows)
    : columns_(std::move(columns)), rows_(std::move(rows)) {}

void RecordSet::MoveNext() {
  if (AtEnd())
    RaiseDatabaseFailure(
        DatabaseError::kNoCurrentRecord,
        QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
  ++current_;
}

// With two columns of the same name, the first one wins.
int RecordSet::ColumnIndex(const QString& column) const {
  for (int i = 0; i < columns_.size(); ++i) {
    if (columns_.at(i).compare(column, Qt::CaseInsensitive) == 0) return i;
  }
  RaiseDatabaseFailure(DatabaseError::kItemNotFound,
                       QStringLiteral("Item cannot be found in the collection corresponding to the requested "
                                      "name or ordinal: ") +
                           column);
}

// The column is checked before the row, so an unknown name raises kItemNotFound even on an empty
// set.
QVariant RecordSet::Value(int row, const QString& column) const {
  const int index = ColumnIndex(column);
  if (row < 0 || row >= RowCount())
    RaiseDatabaseFailure(
        DatabaseError::kNoCurrentRecord,
        QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
  return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(index)];
}

// At the end current_ equals the row count, which Value refuses.
QVariant RecordSet::Field(const QString& column) const { return Value(static_cast<int>(current_), column); }

QString RecordSet::Text(const QString& column) const {
  const QVariant value = Field(column);
  return value.isValid() ? value.toString() : QString();
}

}  // namespace vistrand
