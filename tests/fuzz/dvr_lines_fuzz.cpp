// Feeds arbitrary DVR link bytes, in arbitrary pieces, to the line buffer, and
// every line it gives to the element reader, as the DVR control reads them.
// Byte 0 sets the line cap (1 + 16 * byte 0 bytes), byte 1 the piece size
// (1 to 256); the rest is the stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzProcess.h"
#include "dvrprotocol/DvrElementReader.h"
#include "dvrprotocol/DvrElementWriter.h"
#include "dvrprotocol/DvrLineBuffer.h"

using namespace vistrand;

namespace {

struct Lines {
  QStringList lines;
  bool overflowed = false;
};

Lines Split(const QByteArray& stream, qsizetype cap, qsizetype piece) {
  DvrLineBuffer buffer(cap);
  Lines result;
  for (qsizetype at = 0; at < stream.size(); at += piece) {
    result.lines += buffer.take(stream.sliced(at, std::min(piece, stream.size() - at)));
    if (buffer.overflowed()) {
      // Overflowed, it gives nothing more until cleared.
      fuzz::Require(buffer.take(QByteArrayLiteral("<A>1</A>\n")).isEmpty(), "nothing after an overflow");
      result.overflowed = true;
      break;
    }
  }
  return result;
}

bool IsNameCharacter(QChar c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
}

void CheckElements(const QString& line) {
  const std::optional<DvrElements> elements = ReadDvrElements(line);
  const std::optional<DvrElements> anyNames = ReadDvrElements(line, DvrElementNames::Any);
  // Plain names are names of any kind too: what the control takes, the window takes alike.
  if (elements) fuzz::Require(anyNames && anyNames->size() == elements->size(), "plain names are any names");
  if (anyNames) {
    fuzz::Require(DvrElementsText(*anyNames) == line, "elements of any names written out give the line back");
    for (const DvrElement& element : *anyNames) {
      fuzz::Require(
          !element.name.contains(u'<') && !element.name.contains(u'>') && !element.name.startsWith(u'/'),
          "a name without \"<\" or \">\", not beginning with \"/\"");
    }
  }
  if (!elements) return;
  // Taken only when it is a flat run of elements: written out again, they give the line back.
  fuzz::Require(!elements->isEmpty(), "at least one element");
  QString written;
  for (const DvrElement& element : *elements) {
    fuzz::Require(
        !element.name.isEmpty() && std::all_of(element.name.begin(), element.name.end(), IsNameCharacter),
        "a name of letters, digits and underscores");
    fuzz::Require(!element.value.contains(u'<'), "a value without \"<\"");
    written += DvrElementText(element.name, element.value);
  }
  fuzz::Require(written == line, "the elements written out give the line back");
  const DvrElement& first = elements->front();
  fuzz::Require(HasDvrElement(*elements, first.name) && DvrElementValue(*elements, first.name) == first.value,
                "the first element is found by its name");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  fuzz::ResetSwitches();
  const qsizetype cap = 1 + 16 * qsizetype(data[0]);
  const qsizetype piece = 1 + data[1];
  const QByteArray stream(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));

  const Lines pieces = Split(stream, cap, piece);
  // How the bytes arrive changes nothing: the same lines, the same overflow.
  const Lines whole = Split(stream, cap, std::max<qsizetype>(stream.size(), 1));
  fuzz::Require(pieces.lines == whole.lines && pieces.overflowed == whole.overflowed,
                "the same lines in pieces as whole");
  for (const QString& line : pieces.lines) {
    // A line is never empty, holds no line feed and (one UTF-16 unit at most per byte) fits the cap.
    fuzz::Require(!line.isEmpty() && !line.contains(u'\n') && line.size() <= cap, "a line within the cap");
    CheckElements(line);
  }
  return 0;
}
