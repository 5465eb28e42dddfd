// Feeds arbitrary workstation bytes to the record framer in arbitrary pieces.
// Byte 0 sets the record limit: 256 times (byte 0 + 1) bytes, or, when bit 7
// of byte 1 is set, 2 + byte 0 % 255. Byte 1's low seven bits set the piece
// size (1 to 128); the rest is the stream.
#include <QList>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzProcess.h"
#include "foundation/Constants.h"
#include "wsprotocol/RecordFramer.h"

using namespace vistrand;

namespace {

struct Framing {
  QList<QByteArray> records;
  std::int64_t dropped = 0;
  bool oversized = false;
};

// Feeds the stream piece by piece, taking every record after each piece, up
// to the first oversized record (after which the connection would be closed).
Framing Frame(const QByteArray& stream, std::int32_t limit, qsizetype piece) {
  RecordFramer framer(limit);
  Framing framing;
  for (qsizetype at = 0; at < stream.size() && !framing.oversized; at += piece) {
    framer.Feed(stream.sliced(at, std::min(piece, stream.size() - at)));
    while (true) {
      const RecordFramer::Step step = framer.Next();
      framing.dropped += step.dropped;
      if (step.outcome == RecordFramer::Outcome::NeedMore) break;
      if (step.outcome == RecordFramer::Outcome::Oversized) {
        framing.oversized = true;
        break;
      }
      const QByteArray record = step.record.toByteArray();
      fuzz::Require(record.size() >= 2 && record.size() <= limit, "a record within the limit");
      fuzz::Require(record.front() == kRecordStart && record.indexOf(kRecordEnd, 1) == record.size() - 1,
                    "a record from a start to the first end after it");
      framing.records.append(record);
    }
    if (!framing.oversized) {
      // Waiting, the framer holds at most one unfinished record, within the limit,
      // and every byte fed is a record, dropped or held.
      fuzz::Require(framer.PendingBytes() <= limit, "what is held fits the limit");
      std::int64_t accounted = framing.dropped + framer.PendingBytes();
      for (const QByteArray& record : framing.records) accounted += record.size();
      fuzz::Require(accounted == std::min(at + piece, stream.size()), "every byte accounted for");
    }
  }
  return framing;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  fuzz::ResetSwitches();
  const bool small = (data[1] & 0x80) != 0;
  const std::int32_t limit = small ? 2 + data[0] % 255 : 256 * (data[0] + 1);
  const qsizetype piece = 1 + (data[1] & 0x7f);
  const QByteArray stream(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));

  // How the bytes arrive changes nothing: the same records, and the same
  // record found oversized (its beginning outgrows the limit in pieces, as it
  // does whole).
  const Framing pieces = Frame(stream, limit, piece);
  const Framing whole = Frame(stream, limit, std::max<qsizetype>(stream.size(), 1));
  fuzz::Require(pieces.records == whole.records && pieces.oversized == whole.oversized,
                "the same records in pieces as whole");
  return 0;
}
