/*
 * Moves rows waiting in journal_ to host_ by running each row's stored procedure, one batch per
 * DeliverNext call. Bind fits a row's values to the parameters the procedure declares, then the
 * leading rows of one procedure go out together. When that batch fails for a lasting reason,
 * DeliverOneByOne runs the same rows singly to find the refused ones. A row leaves the queue after
 * the host has it or after SetAside, so an interrupted delivery is repeated. Counts and any
 * failure that calls for waiting are gathered in one DeliveryStep.
 */
#include "foundation/database/OutboxDelivery.h"

#include "foundation/FailureTrap.h"
#include "foundation/database/DatabaseErrors.h"

namespace vistrand {
namespace {

const QString kDeliveryKey = QStringLiteral("@DeliveryKey");

// A failure that carries no number is reported as kUnavailable, so step.failure does not show 0 as
// its number.
DeliveryFailure FailureOf(const Failure& failure) {
  return {failure.number() ? failure.number() : DatabaseError::kUnavailable, failure.description()};
}

}  // namespace

// Decides between waiting and giving a row up. The last two cases concern the procedure or its
// parameters, which the rows of a batch share, so no single row is blamed for them. A number not
// listed here counts as lasting.
bool DeliveryFailureIsPassing(std::int32_t number) {
  switch (number) {
    case DatabaseError::kUnavailable:
    case DatabaseError::kBusy:
    case DatabaseError::kConnectionClosed:
    case DatabaseError::kUnknownProcedure:
    case DatabaseError::kItemNotFound:
      return true;
    default:
      return false;
  }
}

void OutboxDelivery::SetAside(const OutboxEntry& entry, std::int32_t number, const QString& description,
                              DeliveryStep& step) {
  journal_.SetAside(entry.sequence, number, description);
  ++step.setAside;
  LogAlwaysEventFile(QStringLiteral("Vistrand, AlarmOutbox() ??? ERROR, the host database refused an alarm "
                                    "row for good, set aside as dead letter ") +
                     QString::number(entry.sequence) + QStringLiteral(" (see vistrand db outbox list): ") +
                     QString::number(number) + QStringLiteral(", ") + description);
}

std::optional<std::vector<BoundParameter>> OutboxDelivery::Bind(const OutboxEntry& entry,
                                                                DeliveryStep& step) {
  try {
    const QStringList declared = host_.ParameterNames(entry.procedure);
    ProcedureParameters pairs = entry.parameters;
    // BindProcedureParameters raises kItemNotFound for an undeclared name, so the key is added
    // just for procedures that declare it. pairs is a copy; the entry stays as the journal gave
    // it.
    if (declared.contains(kDeliveryKey, Qt::CaseInsensitive))
      pairs.emplace_back(kDeliveryKey, journal_.DeliveryKey(entry.sequence));
    return BindProcedureParameters(declared, entry.cmdIndex, pairs);
  } catch (const Failure& failure) {
    step.failure = FailureOf(failure);
    return std::nullopt;
  }
}

DeliveryStep OutboxDelivery::DeliverNext() {
  DeliveryStep step;
  const std::vector<OutboxEntry> waiting = journal_.Waiting(kBatchRows);
  if (waiting.empty()) return step;
  // One transaction holds runs of one procedure: the leading stretch of them.
  std::vector<OutboxEntry> entries;
  std::vector<std::vector<BoundParameter>> runs;
  for (const OutboxEntry& entry : waiting) {
    // Stopping at the first other procedure keeps the rows in order: with procedures P, P, Q, P
    // waiting, this call sends the first two and leaves Q at the front for the next call.
    if (entry.procedure != waiting.front().procedure) break;
    auto run = Bind(entry, step);
    if (!run) return step;  // what every row needs is missing: all wait
    entries.push_back(entry);
    runs.push_back(std::move(*run));
  }
  try {
    host_.ExecuteBatch(entries.front().procedure, runs);
  } catch (const Failure& failure) {
    if (DeliveryFailureIsPassing(failure.number())) {
      step.failure = FailureOf(failure);
      return step;
    }
    // The host refused something in the batch for good, but the failure does not tell which row,
    // hence the single runs.
    DeliverOneByOne(entries, runs, step);
    return step;
  }
  std::vector<std::int64_t> sequences;
  for (const OutboxEntry& entry : entries) sequences.push_back(entry.sequence);
  // Removed after the host has the rows: a stop between the two steps means a second sending, not
  // a lost alarm.
  journal_.Remove(sequences);
  step.delivered = static_cast<int>(entries.size());
  return step;
}

void OutboxDelivery::DeliverOneByOne(const std::vector<OutboxEntry>& entries,
                                     const std::vector<std::vector<BoundParameter>>& runs,
                                     DeliveryStep& step) {
  // With five rows, the second refused for good and the fourth meeting kBusy, the step ends with
  // delivered 2, setAside 1 and a failure; rows four and five stay in the journal.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    try {
      host_.Execute(entries[i].procedure, runs[i]);
    } catch (const Failure& failure) {
      if (DeliveryFailureIsPassing(failure.number())) {
        step.failure = FailureOf(failure);
        return;
      }
      // A row stored before (its answer was lost, or the same alarm twice) is what was wanted.
      if (failure.number() != DatabaseError::kIntegrityViolation) {
        SetAside(entries[i], failure.number(), failure.description(), step);
        continue;
      }
    }
    journal_.Remove({entries[i].sequence});
    ++step.delivered;
  }
}

}  // namespace vistrand
