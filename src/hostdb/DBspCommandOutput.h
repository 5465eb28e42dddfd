#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "hostdb/DatabaseBackend.h"
#include "hostdb/RecordSet.h"

namespace vistrand {

// Name/value pairs of a stored-procedure run, at most 25; an empty name sets no parameter.
using ProcedureParameters = std::vector<std::pair<QString, QString>>;
inline constexpr int kMaxProcedureParameters = 25;

// The values of one run, each under the procedure's own spelling of its name
// (declared, as ParameterNames gives them; names compare without regard to
// case): "@CmdIndex" when cmdIndex >= 0, then every pair with a name. A name
// the procedure lacks raises kItemNotFound. lastName and lastValue, when given,
// keep the last pair looked at, for a failure text.
std::vector<BoundParameter> BindProcedureParameters(const QStringList& declared, std::int16_t cmdIndex,
                                                    const ProcedureParameters& pairs,
                                                    QString* lastName = nullptr,
                                                    QString* lastValue = nullptr);

// Runs a stored procedure on the shared connection (Database().oConnection).
// Parameters are set by name; a name the procedure lacks fails the run.
// CmdIndex < 0 sets no "@CmdIndex". lReturnCode is 0 on success (a row that
// exists already included) and otherwise the failure's number; lOutputValue
// takes the named output parameter. Every failure is logged here. The result
// is the record set the run yielded, or nothing when the run failed before one came.
std::optional<RecordSet> DBspCommandOutput(std::int32_t& lReturnCode, const QString& sStoredProcedure,
                                           std::int16_t CmdIndex, const QString& OutputName,
                                           std::int32_t& lOutputValue, const ProcedureParameters& pairs);

}  // namespace vistrand
