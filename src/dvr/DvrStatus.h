#pragma once

#include <QByteArray>
#include <QJsonObject>

namespace vistrand {

class DvrTable;
class SiteWatch;

// What `vistrand status` shows, as one JSON document: every DVR and whether
// all are logged in and served, then the site's outbox, host database and
// hosts (docs/operations.md, "Watching a site").
QJsonObject StatusDocument(const DvrTable& dvrs, const SiteWatch& watch);

// The metrics text in Prometheus' text exposition format (version 0.0.4):
// the DVRs' metrics, their ID and name as labels, then the site's.
QByteArray PrometheusText(const DvrTable& dvrs, const SiteWatch& watch);

}  // namespace vistrand
