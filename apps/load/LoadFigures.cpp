/*
 * Writes load runs as CSV, reads them back and prints them as a terminal table, all from one
 * static list of columns. Each column pairs a name with a function that formats a field and one
 * that parses it, so a column added to the list appears in the CSV and the table alike. The table
 * then adds the ratios to the floor and the memory per DVR, which are computed from the fields and
 * not stored in the CSV.
 */
#include "load/LoadFigures.h"

#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <functional>

#include "echo-floor/RoundTripLoad.h"

namespace vistrand::load {
namespace {

// One column of the CSV and row of the table: its name and how to read and write it.
struct Column {
  const char* name;
  std::function<QString(const LoadFigures&)> text;
  std::function<void(LoadFigures&, const QString&)> read;
};

// Binds a column to a numeric field through a member pointer. Integer fields ignore decimals; the
// others are rounded to them, so a CSV read back has lost the rest: 1.2345 with 2 decimals returns
// as 1.23.
template <typename T>
Column Number(const char* name, T LoadFigures::*member, int decimals) {
  return {name,
          [member, decimals](const LoadFigures& f) {
            if constexpr (std::is_integral_v<T>) return QString::number(f.*member);
            return QString::number(double(f.*member), 'f', decimals);
          },
          [member](LoadFigures& f, const QString& text) {
            if constexpr (std::is_integral_v<T>) {
              f.*member = T(text.toLongLong());
            } else {
              f.*member = T(text.toDouble());
            }
          }};
}

// Built on first use; its order is that of the CSV cells and the table rows. The note is the one
// free text: its commas become semicolons and its line breaks spaces, because the reader splits on
// both without any quoting.
const std::vector<Column>& Columns() {
  static const std::vector<Column> columns = {
      Number("dvrs", &LoadFigures::dvrs, 0),
      Number("ready_s", &LoadFigures::readySeconds, 2),
      Number("rss_mb", &LoadFigures::rssMegabytes, 1),
      Number("idle_cpu_pct", &LoadFigures::idleCpuPercent, 2),
      Number("idle_s", &LoadFigures::idleSeconds, 0),
      Number("load_avg", &LoadFigures::loadAverage, 2),
      Number("events_expected", &LoadFigures::eventsExpected, 0),
      Number("events_seen", &LoadFigures::eventsSeen, 0),
      Number("watched_dvrs", &LoadFigures::watchedDvrs, 0),
      Number("event_p50_ms", &LoadFigures::eventP50Ms, 1),
      Number("event_p99_ms", &LoadFigures::eventP99Ms, 1),
      Number("event_max_ms", &LoadFigures::eventMaxMs, 1),
      Number("last_event_after_last_report_ms", &LoadFigures::lastEventAfterLastReportMs, 1),
      Number("rt_clients", &LoadFigures::roundTripClients, 0),
      Number("rt_median_us", &LoadFigures::roundTripMedianUs, 1),
      Number("floor_median_us", &LoadFigures::floorMedianUs, 1),
      Number("rt_per_s", &LoadFigures::roundTripsPerSecond, 0),
      Number("floor_per_s", &LoadFigures::floorPerSecond, 0),
      Number("exit_s", &LoadFigures::exitSeconds, 2),
      Number("exit_code", &LoadFigures::exitCode, 0),
      Number("logins_free", &LoadFigures::loginsFree, 0),
      Number("logins", &LoadFigures::logins, 0),
      Number("alarm_rows", &LoadFigures::alarmRows, 0),
      {"note", [](const LoadFigures& f) { return QString(f.note).replace(u',', u';').replace(u'\n', u' '); },
       [](LoadFigures& f, const QString& text) { f.note = text; }},
  };
  return columns;
}

}  // namespace

double PercentileOf(std::vector<double> values, double fraction) {
  return floor::Percentile(std::move(values), fraction);
}

QString FiguresCsv(const std::vector<LoadFigures>& runs) {
  QStringList header;
  for (const Column& column : Columns()) header << QString::fromLatin1(column.name);
  QString csv = header.join(u',') + u'\n';
  for (const LoadFigures& run : runs) {
    QStringList cells;
    for (const Column& column : Columns()) cells << column.text(run);
    csv += cells.join(u',') + u'\n';
  }
  return csv;
}

std::vector<LoadFigures> FiguresFromCsv(const QString& csv) {
  const QStringList lines = csv.split(u'\n', Qt::SkipEmptyParts);
  std::vector<LoadFigures> runs;
  if (lines.isEmpty()) return runs;
  const QStringList header = lines.first().split(u',');
  for (const QString& line : lines.mid(1)) {
    // Empty cells are kept, so a run with an empty note still has the full count.
    const QStringList cells = line.split(u',');
    if (cells.size() != header.size()) continue;
    LoadFigures run;
    for (const Column& column : Columns()) {
      // Cells are found by header name, so a CSV with its columns in another order, or without
      // some of them, still loads; an absent column leaves the field at its default.
      const qsizetype at = header.indexOf(QString::fromLatin1(column.name));
      if (at >= 0) column.read(run, cells[at]);
    }
    runs.push_back(run);
  }
  return runs;
}

double KilobytesPerDvr(const LoadFigures& run, const std::vector<LoadFigures>& runs) {
  const LoadFigures* fewest = nullptr;
  // A run without an RSS cannot serve as the floor; among runs with equally few DVRs the first is
  // taken.
  for (const LoadFigures& other : runs)
    if (other.rssMegabytes > 0 && (!fewest || other.dvrs < fewest->dvrs)) fewest = &other;
  if (!fewest || run.dvrs <= fewest->dvrs || run.rssMegabytes <= 0) return 0;
  // The check above keeps the divisor at 1 or more. 50 MB at 10 DVRs and 68 MB at 1,010 give 18 *
  // 1024 / 1,000 = 18.4 KB.
  return (run.rssMegabytes - fewest->rssMegabytes) * 1024.0 / double(run.dvrs - fewest->dvrs);
}

QString FiguresTable(const std::vector<LoadFigures>& runs) {
  QString table;
  QTextStream out(&table);
  for (const Column& column : Columns()) {
    // The longest column name has 31 characters, so a width of 32 still leaves a gap.
    out << QString::fromLatin1(column.name).leftJustified(32);
    // Padding does not cut: a note longer than 12 characters pushes the cells after it to the
    // right.
    for (const LoadFigures& run : runs) out << column.text(run).rightJustified(12);
    out << '\n';
  }
  out << QStringLiteral("rt_median_vs_floor").leftJustified(32);
  for (const LoadFigures& run : runs) out << QString::number(run.MedianRatio(), 'f', 2).rightJustified(12);
  out << '\n' << QStringLiteral("rt_throughput_vs_floor").leftJustified(32);
  for (const LoadFigures& run : runs)
    out << QString::number(run.ThroughputRatio(), 'f', 2).rightJustified(12);
  out << '\n' << QStringLiteral("kb_per_dvr_over_fewest").leftJustified(32);
  for (const LoadFigures& run : runs)
    out << QString::number(KilobytesPerDvr(run, runs), 'f', 1).rightJustified(12);
  out << '\n';
  return table;
}

}  // namespace vistrand::load
