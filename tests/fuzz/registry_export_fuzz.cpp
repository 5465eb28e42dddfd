// Feeds arbitrary files to the registry export reader, as the time-zone table
// is read from a site's export.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzProcess.h"
#include "timesync/RegistryExportReader.h"
#include "timesync/RegistryExportWriter.h"

using namespace vistrand;

namespace {

// The names and texts the writer promises to give back: no control
// characters (a line break inside quotes would end the line) and key names
// without blanks at either end (the reader trims its lines).
bool Writable(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() < 32) return false;
  return true;
}

bool WritableKey(const RegistryTree& tree, const QString& path) {
  for (const QString& name : tree.valueNames(path)) {
    const RegistryValue* value = tree.value(path, name);
    if (!Writable(name) || (value->type == RegistryValue::Type::Text && !Writable(value->text))) return false;
  }
  for (const QString& name : tree.subKeyNames(path)) {
    if (!Writable(name) || name != name.trimmed()) return false;
    if (!WritableKey(tree, path.isEmpty() ? name : path + u'\\' + name)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetSwitches();
  const QByteArray contents(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const std::optional<RegistryTree> tree = RegistryExportReader(QStringLiteral("fuzz.reg")).read(contents);
  if (!tree || !WritableKey(*tree, QString())) return 0;
  // Written out and read again, the tree is the same: it writes out the same bytes.
  const QByteArray written = RegistryExportText(*tree);
  const std::optional<RegistryTree> again = RegistryExportReader(QStringLiteral("written.reg")).read(written);
  fuzz::Require(again && RegistryExportText(*again) == written, "written and read again, the same tree");
  return 0;
}
