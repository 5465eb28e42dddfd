#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "hostdb/DatabaseConnection.h"
#include "hostdb/outbox/OutboxJournal.h"

namespace vistrand {

// A failure of the host database that stops delivery for now.
struct DeliveryFailure {
  std::int32_t number = 0;
  QString description;
};

// What one delivery step did.
struct DeliveryStep {
  int delivered = 0;  // stored by the host (or found stored already)
  int setAside = 0;   // refused for good, now dead letters
  // Set when the host database could not take the rows now: they still wait.
  std::optional<DeliveryFailure> failure;
};

// True when a retry may succeed: the database is down, locked, closed, or
// lacks the procedure or a parameter every row needs. Any other refusal is
// the row's own (a value too long, not a date, against a rule).
bool DeliveryFailureIsPassing(std::int32_t number);

// Hands the oldest waiting runs of the journal to the host database, in
// order: up to kBatchRows in one transaction (one statement where the host
// has the procedure's set-based form, procedure + "_Batch" with "@Rows"), and
// row by row when the transaction is refused, so that one refused row neither holds back nor
// takes down the others. A run is removed from the journal only once the host
// has stored it; a run found stored already (its delivery key exists) counts
// as delivered. Runs of a procedure with a "@DeliveryKey" parameter carry the
// journal's key for them.
class OutboxDelivery {
 public:
  static constexpr int kBatchRows = 100;

  OutboxDelivery(OutboxJournal& journal, DatabaseConnection& host) : journal_(journal), host_(host) {}

  // One step; raises only when the journal itself fails.
  DeliveryStep DeliverNext();

 private:
  bool HasBatchForm(const QString& procedure);
  // Stores every run in one transaction; raises the host's refusal.
  void StoreAll(const QString& procedure, const std::vector<std::vector<BoundParameter>>& runs);
  std::optional<std::vector<BoundParameter>> Bind(const OutboxEntry& entry, DeliveryStep& step);
  void DeliverOneByOne(const std::vector<OutboxEntry>& entries,
                       const std::vector<std::vector<BoundParameter>>& runs, DeliveryStep& step);
  void SetAside(const OutboxEntry& entry, std::int32_t number, const QString& description,
                DeliveryStep& step);

  OutboxJournal& journal_;
  DatabaseConnection& host_;
};

}  // namespace vistrand
