/*
 * Looks up message texts by resource number and fills in their numbered placeholders. An unknown
 * number gives an empty text, and GRS() then returns empty too, whatever values it was given.
 */
#include "host/HostProductObject.h"

#include <QHash>

namespace vistrand::host {
namespace {

const QHash<std::int32_t, QString>& ResourceTexts() {
  static const QHash<std::int32_t, QString> texts = {
      {3427, QStringLiteral("The DVR service could not read or write the host database. "
                            "Check the database connection; the service log names the step that failed.")},
      {3429, QStringLiteral("Database access error")},
      {3581, QStringLiteral("The host database holds a DVR login without a user name.")},
  };
  return texts;
}

}  // namespace

QString HostProductObject::GetResourceString(std::int32_t id) { return ResourceTexts().value(id); }

QString HostProductObject::GRS(std::int32_t id, const QString& text, const QStringList& furtherTexts) {
  QString result = GetResourceString(id);
  const QStringList values = QStringList{text} + furtherTexts;
  // From %9 down, so that a text put in for %1 is never itself replaced.
  for (qsizetype i = std::min<qsizetype>(values.size(), 9); i >= 1; --i)
    result.replace(u'%' + QString::number(i), values.at(i - 1));
  return result;
}

}  // namespace vistrand::host
