/*
 * Turns the 44-byte zone record into a struct and back, field by field, so neither the host's byte
 * order nor struct padding matters. Both directions must keep the same order: three 32-bit biases,
 * then the standard and the daylight date with eight 16-bit fields each (12 + 2 * 16 = 44).
 */
#include "timesync/TimeZoneInformation.h"

#include <QtEndian>

namespace vistrand {
namespace {

// Reads from a view it doesn't own and checks no bounds; the caller must have checked the size
// before the first read.
class RecordReader {
 public:
  explicit RecordReader(QByteArrayView bytes) : bytes_(bytes) {}
  std::int32_t int32() { return read<std::int32_t>(); }
  SystemTime date() {
    SystemTime t;
    // The order of this list is the record's layout, with dayOfWeek ahead of day; AppendDate must
    // match it.
    for (std::int16_t* field :
         {&t.year, &t.month, &t.dayOfWeek, &t.day, &t.hour, &t.minute, &t.second, &t.milliseconds}) {
      *field = read<std::int16_t>();
    }
    return t;
  }

 private:
  template <typename T>
  T read() {
    const T value = qFromLittleEndian<T>(bytes_.data() + offset_);
    offset_ += sizeof(T);
    return value;
  }
  QByteArrayView bytes_;
  qsizetype offset_ = 0;
};

template <typename T>
void Append(QByteArray& out, T value) {
  char bytes[sizeof(T)];
  qToLittleEndian(value, bytes);
  out.append(bytes, sizeof(T));
}

void AppendDate(QByteArray& out, const SystemTime& t) {
  for (std::int16_t field :
       {t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second, t.milliseconds}) {
    Append(out, field);
  }
}

}  // namespace

std::optional<TimeZoneInformation> TimeZoneInformation::FromBytes(QByteArrayView bytes) {
  if (bytes.size() != kSize) return std::nullopt;
  RecordReader reader(bytes);
  TimeZoneInformation tzi;
  tzi.Bias = reader.int32();
  tzi.StandardBias = reader.int32();
  tzi.DaylightBias = reader.int32();
  tzi.StandardDate = reader.date();
  tzi.DaylightDate = reader.date();
  return tzi;
}

QByteArray TimeZoneInformation::ToBytes() const {
  QByteArray out;
  out.reserve(kSize);
  Append(out, Bias);
  Append(out, StandardBias);
  Append(out, DaylightBias);
  AppendDate(out, StandardDate);
  AppendDate(out, DaylightDate);
  return out;
}

}  // namespace vistrand
