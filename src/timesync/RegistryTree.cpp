/*
 * Keeps the keys in one flat map from upper-cased path to key, while each key also lists its
 * direct sub-keys by name. Adding and removing must change both, or enumeration and lookup would
 * disagree. Each path is normalised and upper-cased before lookup; names keep their spelling
 * beside the upper-cased form.
 */
#include "timesync/RegistryTree.h"

#include <iterator>

namespace vistrand {

QString RegistryTree::Normalised(const QString& path) {
  qsizetype begin = 0;
  qsizetype end = path.size();
  while (begin < end && path[begin] == u'\\') ++begin;
  while (end > begin && path[end - 1] == u'\\') --end;
  return path.mid(begin, end - begin);
}

const RegistryTree::Key* RegistryTree::find(const QString& path) const {
  const auto it = keys_.find(Normalised(path).toUpper());
  return it == keys_.end() ? nullptr : &it->second;
}

void RegistryTree::addKey(const QString& path) {
  const QString normalised = Normalised(path);
  // Makes the entry for the hive itself, so even an empty path leaves a root that can be found.
  keys_[QString()];
  qsizetype start = 0;
  while (start < normalised.size()) {
    qsizetype slash = normalised.indexOf(u'\\', start);
    if (slash < 0) slash = normalised.size();
    const QString name = normalised.mid(start, slash - start);
    const QString parent = normalised.left(start > 0 ? start - 1 : 0).toUpper();
    if (!name.isEmpty()) {
      // For A\B the first round puts A under the root, the second puts B under A. Adding a key
      // again in another case replaces its spelling.
      keys_[parent].subKeys.insert(name.toUpper(), name);
      keys_[normalised.left(slash).toUpper()];
    }
    start = slash + 1;
  }
}

void RegistryTree::removeKey(const QString& path) {
  const QString upper = Normalised(path).toUpper();
  if (upper.isEmpty() || !keys_.contains(upper)) return;
  const qsizetype slash = upper.lastIndexOf(u'\\');
  keys_[slash < 0 ? QString() : upper.left(slash)].subKeys.remove(upper.mid(slash + 1));
  // The backslash keeps siblings apart: removing A takes A\B along but leaves AB.
  const QString prefix = upper + u'\\';
  for (auto it = keys_.begin(); it != keys_.end();) {
    it = (it->first == upper || it->first.startsWith(prefix)) ? keys_.erase(it) : std::next(it);
  }
}

void RegistryTree::setValue(const QString& keyPath, const QString& name, RegistryValue value) {
  addKey(keyPath);
  // A value whose name differs only in case is replaced, along with its spelling.
  keys_[Normalised(keyPath).toUpper()].values.insert(name.toUpper(), {name, std::move(value)});
}

bool RegistryTree::hasKey(const QString& path) const { return find(path) != nullptr; }

std::optional<QString> RegistryTree::subKeyName(const QString& path, int index) const {
  const Key* key = find(path);
  if (!key || index < 0 || index >= key->subKeys.size()) return std::nullopt;
  return *std::next(key->subKeys.cbegin(), index);
}

const RegistryValue* RegistryTree::value(const QString& keyPath, const QString& name) const {
  const Key* key = find(keyPath);
  if (!key) return nullptr;
  const auto it = key->values.constFind(name.toUpper());
  // Points into the tree, so it is good only until the tree is changed or destroyed.
  return it == key->values.cend() ? nullptr : &it->second;
}

QStringList RegistryTree::subKeyNames(const QString& path) const {
  const Key* key = find(path);
  return key ? key->subKeys.values() : QStringList();
}

QStringList RegistryTree::valueNames(const QString& keyPath) const {
  QStringList names;
  if (const Key* key = find(keyPath)) {
    for (const auto& [name, value] : key->values) names.append(name);
  }
  return names;
}

}  // namespace vistrand
