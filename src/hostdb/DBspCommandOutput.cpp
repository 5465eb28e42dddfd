/*
 * Runs a stored procedure on the shared connection and turns failures into a return code plus a
 * log text. DBspCommandOutput reads the procedure's declared names, has BindProcedureParameters
 * match the caller's pairs to them, executes, and then picks out the return value and the named
 * output. Steps signal trouble by throwing; Trap passes the failure to the report lambda, which
 * sets lReturnCode and adds the call's details to the description. BindProcedureParameters also
 * stands alone, for callers with a connection of their own.
 */
#include "hostdb/DBspCommandOutput.h"

#include "foundation/FailureTrap.h"
#include "foundation/LogSwitches.h"
#include "foundation/NumberText.h"
#include "foundation/Trace.h"
#include "hostdb/DatabaseErrors.h"
#include "hostdb/DatabaseState.h"

namespace vistrand {
namespace {

const QString kCmdIndex = QStringLiteral("@CmdIndex");
const QString kReturnValue = QStringLiteral("@RETURN_VALUE");

// The procedure's own spelling of a parameter name; names compare without regard to case.
QString DeclaredName(const QStringList& declared, const QString& name) {
  // Returning the declared spelling lets later steps compare names exactly.
  for (const QString& candidate : declared) {
    if (candidate.compare(name, Qt::CaseInsensitive) == 0) return candidate;
  }
  RaiseDatabaseFailure(DatabaseError::kItemNotFound,
                       QStringLiteral("Item cannot be found in the collection corresponding to the requested "
                                      "name or ordinal: ") +
                           name);
}

// Keeps one entry per name; a later value replaces an earlier one in place. With "@ID" declared,
// the pairs "@id"=1 and "@ID"=2 leave a single @ID with the value 2. A pair named "@CmdIndex"
// replaces the command index in the same way.
void SetParameter(std::vector<BoundParameter>& bound, const QString& name, const QVariant& value) {
  for (auto& parameter : bound) {
    if (parameter.name == name) {
      parameter.value = value;
      return;
    }
  }
  bound.push_back({name, value});
}

// The value of the parameter named exactly outputName, when the run has one.
std::optional<QVariant> OutputParameter(const QString& outputName, const ProcedureOutcome& outcome,
                                        const std::vector<BoundParameter>& bound) {
  // The places are tried in order: the return value, the outputs of the run, then the values that
  // were sent. The last one means that a parameter the run gave no output for yields its input.
  // Unlike DeclaredName, the comparison here regards case.
  if (outputName == kReturnValue) return QVariant(outcome.returnValue);
  for (const auto& [name, value] : outcome.outputs) {
    if (name == outputName) return value;
  }
  for (const auto& parameter : bound) {
    if (parameter.name == outputName) return parameter.value;
  }
  return std::nullopt;
}

std::int32_t OutputNumber(const QVariant& value) {
  // An output without a value counts as 0; text that is no 32-bit number raises
  // kCannotConvertValue with the converter's description.
  if (!value.isValid()) return 0;
  try {
    return ToInteger32(value.toString());
  } catch (const Failure& failure) {
    RaiseDatabaseFailure(DatabaseError::kCannotConvertValue, failure.description());
  }
}

QString FailureText(const QString& description, const QString& procedure, std::int16_t cmdIndex,
                    const QString& outputName, const QString& lastName, const QString& lastValue,
                    std::int32_t returnCode, const ProcedureParameters& pairs) {
  QString text = description + QStringLiteral(", sStoredProcedure=") + procedure +
                 QStringLiteral(", CmdIndex=") + QString::number(cmdIndex) + QStringLiteral(", OutputName=") +
                 outputName + QStringLiteral(", sLastName=") + lastName + QStringLiteral(", sLastValue=") +
                 lastValue + QStringLiteral(", lReturnCode=") + QString::number(returnCode);
  // Lists all 25 slots, also unused ones, so the text has the same shape for each call: with two
  // pairs, Name3 to Value25 appear empty. The bound on k also keeps a call with too many pairs
  // from lengthening it.
  for (int k = 1; k <= kMaxProcedureParameters; ++k) {
    const bool given = k <= static_cast<int>(pairs.size());
    const QString number = QString::number(k);
    text += QStringLiteral(", Name") + number + u'=' + (given ? pairs[k - 1].first : QString()) +
            QStringLiteral(", Value") + number + u'=' + (given ? pairs[k - 1].second : QString());
  }
  return text + QStringLiteral("---");
}

}  // namespace

std::vector<BoundParameter> BindProcedureParameters(const QStringList& declared, std::int16_t cmdIndex,
                                                    const ProcedureParameters& pairs, QString* lastName,
                                                    QString* lastValue) {
  std::vector<BoundParameter> bound;
  if (cmdIndex >= 0) SetParameter(bound, DeclaredName(declared, kCmdIndex), QVariant::fromValue(cmdIndex));
  for (const auto& [name, value] : pairs) {
    if (name.isEmpty()) continue;
    // Recorded before the name is looked up, so when DeclaredName raises, the caller's failure
    // text shows the pair that caused it.
    if (lastName) *lastName = name;
    if (lastValue) *lastValue = value;
    SetParameter(bound, DeclaredName(declared, name), value);
  }
  return bound;
}

std::optional<RecordSet> DBspCommandOutput(std::int32_t& lReturnCode, const QString& sStoredProcedure,
                                           std::int16_t CmdIndex, const QString& OutputName,
                                           std::int32_t& lOutputValue, const ProcedureParameters& pairs) {
  std::optional<RecordSet> result;
  // These live outside the trapped body because report reads them after the body has been left.
  // They stay empty when the run fails before the first named pair.
  QString lastName;
  QString lastValue;
  const auto report = [&](CaughtFailure& failure) {
    // lReturnCode 0 means success to the caller, so a failure without a number must be given one.
    if (failure.number == 0) failure.number = DatabaseError::kUnavailable;
    lReturnCode = failure.number;
    // Built while lReturnCode still holds the failure's number; the reset to 0 below would
    // otherwise hide it from the log text.
    failure.description = FailureText(failure.description, sStoredProcedure, CmdIndex, OutputName, lastName,
                                      lastValue, lReturnCode, pairs);
    if (failure.number == DatabaseError::kIntegrityViolation) {
      // The row exists already: that is what the caller wanted.
      lReturnCode = 0;
      LogDebug(
          TraceHead(u"modAllConst2", u"DBspCommandOutput") + QStringLiteral("??? ") + failure.description,
          Switches().ServerLogLevel);
      failure.logged = true;
    }
  };
  Trap(
      QStringLiteral("modAllConst2, DBspCommandOutput-"),
      [&] {
        if (pairs.size() > static_cast<std::size_t>(kMaxProcedureParameters))
          RaiseDatabaseFailure(DatabaseError::kInvalidArgument,
                               QStringLiteral("more than %1 parameters").arg(kMaxProcedureParameters));
        // The connection is held for the run, so a drop of the shared one cannot pull it away midway.
        const std::shared_ptr<DatabaseConnection> connection = Database().oConnection;
        if (!connection || !connection->IsOpen())
          RaiseDatabaseFailure(DatabaseError::kConnectionClosed,
                               QStringLiteral("Operation is not allowed when the object is closed."));
        // Names are checked against this list before Execute, so a pair with an unknown name fails
        // the call without the procedure having run.
        const QStringList declared = connection->ParameterNames(sStoredProcedure);
        const std::vector<BoundParameter> bound =
            BindProcedureParameters(declared, CmdIndex, pairs, &lastName, &lastValue);
        ProcedureOutcome outcome = connection->Execute(sStoredProcedure, bound);
        // Taken over before the return value is looked at: the caller still receives the records
        // when the procedure reports a failure or the output cannot be converted.
        result = std::move(outcome.records);
        lReturnCode = outcome.returnValue;
        // A failure the procedure reported through its return value: the caller must see it.
        if (lReturnCode != 0)
          throw Failure(QStringLiteral("the procedure returned ") + QString::number(lReturnCode), __LINE__,
                        lReturnCode);
        if (!OutputName.isEmpty()) {
          // When no such parameter is found, lOutputValue keeps the value the caller put in, as it
          // does after a failure.
          if (const auto output = OutputParameter(OutputName, outcome, bound))
            lOutputValue = OutputNumber(*output);
        }
      },
      report);
  return result;
}

}  // namespace vistrand
