#pragma once

#include <QJsonObject>

namespace vistrand {

class SiteWatch;

// What `vistrand status` shows, as one JSON document: every DVR, the outbox
// and the host database (docs/operations.md, "Watching a site").
QJsonObject StatusDocument(const SiteWatch& watch);

}  // namespace vistrand
