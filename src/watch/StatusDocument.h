#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>

namespace vistrand {

class SiteWatch;

// What `vistrand status` shows of the site, as one JSON document: the outbox,
// the host database and the hosts (docs/operations.md, "Watching a site");
// the DVRs join it where they live.
QJsonObject SiteStatusDocument(const SiteWatch& watch);

// A time in the document: ISO 8601 with its offset from UTC, null when not set.
QJsonValue StatusTime(const QDateTime& time);

}  // namespace vistrand
