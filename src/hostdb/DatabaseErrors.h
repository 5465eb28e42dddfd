#pragma once

#include <QString>
#include <cstdint>
#include <source_location>

namespace vistrand {

// The failure numbers of database work, in the provider's numbering, so that
// callers and log readers see the same numbers whatever the backend.
namespace DatabaseError {
// A row with the same key exists already (unique or primary key).
inline constexpr std::int32_t kIntegrityViolation = -2147217873;  // 0x80040E2F
// A value is too long or out of range for its column.
inline constexpr std::int32_t kDataOverflow = -2147217833;  // 0x80040E57
// A value cannot be converted to the type of its parameter (not a number, not a date-time).
inline constexpr std::int32_t kCannotConvertValue = -2147217913;  // 0x80040E07
// A value breaks another rule of its column (a missing required value, an unknown DVR).
inline constexpr std::int32_t kConstraintViolation = -2147217887;  // 0x80040E21
// The database has no stored procedure of that name.
inline constexpr std::int32_t kUnknownProcedure = -2147217865;  // 0x80040E37
// The procedure has no parameter of that name, or a record set no column of that name.
inline constexpr std::int32_t kItemNotFound = -2146825023;  // 0x800A0CC1
// A field was read with no current row.
inline constexpr std::int32_t kNoCurrentRecord = -2146825267;  // 0x800A0BCD
// The procedure or the database refused the command (no variant for the
// command index, the procedure's own error, any other SQL error).
inline constexpr std::int32_t kCommandFailed = -2147217900;  // 0x80040E14
// The database stayed locked by another user for longer than the wait allows.
inline constexpr std::int32_t kBusy = -2147217871;  // 0x80040E31
// There is no open connection.
inline constexpr std::int32_t kConnectionClosed = -2146824584;  // 0x800A0E78
// The database cannot be reached or read (server down, connection lost,
// a file that is not a database, an I/O error), and any failure without a number of its own.
inline constexpr std::int32_t kUnavailable = -2147467259;  // 0x80004005
// The call's arguments are out of the accepted range.
inline constexpr std::int32_t kInvalidArgument = -2146825287;  // 0x800A0BB9
}  // namespace DatabaseError

// Raises a Failure that carries a database failure number.
[[noreturn]] void RaiseDatabaseFailure(std::int32_t number, const QString& description,
                                       std::source_location where = std::source_location::current());

}  // namespace vistrand
