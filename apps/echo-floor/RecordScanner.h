#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vistrand::floor {

// Cuts a byte stream into workstation records (start byte to end byte, both
// included) with as little work as a stream allows: a record that lies whole
// inside one read is handed on in place, only one split across reads is
// copied. Bytes outside any record are skipped. The tools' lean counterpart of
// the socket component's framer.
class RecordScanner {
 public:
  RecordScanner() = default;
  explicit RecordScanner(std::size_t maxRecordBytes) : maxRecordBytes_(maxRecordBytes) {}

  // Calls onRecord(std::string_view) for every record completed by these
  // bytes; false when a record grew past the limit (the stream is beyond use).
  template <typename OnRecord>
  bool Feed(std::string_view bytes, OnRecord&& onRecord);

  static constexpr char kStart = '\x18';
  static constexpr char kEnd = '\x19';
  static constexpr char kSeparator = '\x1a';

 private:
  std::string partial_;                 // a record begun in an earlier read
  std::size_t maxRecordBytes_ = 32768;  // the socket component's default
  bool inRecord_ = false;
};

template <typename OnRecord>
bool RecordScanner::Feed(std::string_view bytes, OnRecord&& onRecord) {
  while (!bytes.empty()) {
    if (!inRecord_) {
      const std::size_t start = bytes.find(kStart);
      if (start == std::string_view::npos) return true;
      bytes.remove_prefix(start);
      inRecord_ = true;
    }
    const std::size_t end = bytes.find(kEnd, partial_.empty() ? 1 : 0);
    if (end == std::string_view::npos) {
      if (partial_.size() + bytes.size() > maxRecordBytes_) return false;
      partial_.append(bytes);
      return true;
    }
    if (partial_.size() + end + 1 > maxRecordBytes_) return false;
    if (partial_.empty()) {
      onRecord(bytes.substr(0, end + 1));
    } else {
      partial_.append(bytes.substr(0, end + 1));
      onRecord(std::string_view(partial_));
      partial_.clear();
    }
    inRecord_ = false;
    bytes.remove_prefix(end + 1);
  }
  return true;
}

// Field 0 of a record (its code), without the start byte.
inline std::string_view RecordCode(std::string_view record) {
  record.remove_prefix(1);
  const std::size_t end = record.find_first_of(std::string_view("\x1a\x19", 2));
  return record.substr(0, end);
}

}  // namespace vistrand::floor
