/*
 * Parses one command line at a time, applies it to the selected DVR or to all of them, and returns
 * a reply text. execute splits the line and chooses the command; longer commands go to helpers
 * that check their words and then loop over targets(). The selection is shared state: add and
 * select change it, and the commands that act on targets() follow it, so the order of commands
 * matters. Some errors are found only inside that loop, after earlier DVRs have already been
 * changed.
 */
#include "dvrsim/DvrSimulatorGroup.h"

#include <QRegularExpression>

#include "dvrsim/DvrSimulator.h"

namespace vistrand {
namespace {

const QString kOk = QStringLiteral("OK");

QString Error(const QString& what) { return QStringLiteral("ERROR ") + what; }

// A whole number within low and high, from a command word.
std::optional<int> WholeNumber(const QString& word, int low, int high) {
  bool ok = false;
  // toInt gives 0 when it fails, and 0 lies within several of the ranges used here, so ok must be
  // tested as well as the limits.
  const int value = word.toInt(&ok);
  if (!ok || value < low || value > high) return std::nullopt;
  return value;
}

// The status word of an event command, written as the unit writes it.
std::optional<QString> EventStatus(const QString& type, const QString& word) {
  const QString lower = word.toLower();
  if (type == u"Alarm") {
    if (lower == u"set") return QStringLiteral("Set");
    if (lower == u"reset") return QStringLiteral("Reset");
  } else if (type == u"VideoLoss") {
    if (lower == u"detected") return QStringLiteral("Detected");
    if (lower == u"restored") return QStringLiteral("Restored");
  } else if (type == u"Motion") {
    if (lower == u"detected") return QStringLiteral("Detected");
    if (lower == u"recovered") return QStringLiteral("Recovered");
  }
  return std::nullopt;
}

}  // namespace

DvrSimulatorGroup::DvrSimulatorGroup(QObject* parent) : QObject(parent) {}

// The noted signal is connected before listen so that what the DVR notes while starting is passed
// on. If listen fails, the DVR is deleted and the list and selection stay as they were. Names are
// not compared here: find returns the first match, so a caller has to keep them unique, as define
// does.
DvrSimulator* DvrSimulatorGroup::add(const DvrSimulatorSettings& settings, quint16 port) {
  auto* dvr = new DvrSimulator(settings, this);
  connect(dvr, &DvrSimulator::noted, this, &DvrSimulatorGroup::noted);
  if (!dvr->listen(port)) {
    delete dvr;
    return nullptr;
  }
  dvrs_.append(dvr);
  selected_ = settings.logicalName;
  return dvr;
}

// Ignores case, so select dvr1 finds DVR1, and define refuses one of the two once the other
// exists.
DvrSimulator* DvrSimulatorGroup::find(const QString& name) const {
  for (DvrSimulator* dvr : dvrs_) {
    if (dvr->logicalName().compare(name, Qt::CaseInsensitive) == 0) return dvr;
  }
  return nullptr;
}

// With no DVR defined and nothing selected the list is empty; commands that loop over it then do
// nothing and still reply OK.
QList<DvrSimulator*> DvrSimulatorGroup::targets() const {
  if (selected_.isEmpty()) return dvrs_;
  if (DvrSimulator* dvr = find(selected_)) return {dvr};
  return {};
}

// Blank lines and comments reply OK too, so a caller gets one reply for each line. Only the
// command word is put in lower case here; names and passwords keep their spelling.
QString DvrSimulatorGroup::execute(const QString& line) {
  const QString trimmed = line.trimmed();
  if (trimmed.isEmpty() || trimmed.startsWith(u'#')) return kOk;
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  const QStringList words = trimmed.split(blanks);
  const QString command = words.first().toLower();
  if (command == u"dvr") return define(words);
  if (command == u"select") {
    if (words.size() != 2) return Error(QStringLiteral("select NAME|all"));
    if (words[1].toLower() == u"all") {
      selected_.clear();
      return kOk;
    }
    if (!find(words[1])) return Error(QStringLiteral("no DVR named ") + words[1]);
    selected_ = find(words[1])->logicalName();
    return kOk;
  }
  if (command == u"user" || command == u"channels" || command == u"maxframerate" || command == u"keepalive") {
    return setting(words);
  }
  if (command == u"alarm" || command == u"videoloss" || command == u"motion") return event(words);
  if (command == u"fault") return fault(words);
  if (command == u"send") {
    // The rest of the line goes out as it stands.
    const QString text = trimmed.mid(4).trimmed();
    if (text.isEmpty()) return Error(QStringLiteral("send TEXT"));
    for (DvrSimulator* dvr : targets()) dvr->sendToAll(text);
    return kOk;
  }
  if (command == u"flood") {
    const auto bytes = words.size() == 2 ? WholeNumber(words[1], 1, kMaximumFloodBytes) : std::nullopt;
    if (!bytes)
      return Error(QStringLiteral("flood BYTES (1 to ") + QString::number(kMaximumFloodBytes) + u')');
    for (DvrSimulator* dvr : targets()) dvr->floodAll(*bytes);
    return kOk;
  }
  if (command == u"storm") {
    const bool sized = words.size() == 3 || words.size() == 4;
    const auto rate = sized ? WholeNumber(words[1], 0, kMaximumStormRate) : std::nullopt;
    const auto seconds = sized ? WholeNumber(words[2], 0, 3600) : std::nullopt;
    // A missing field size counts as 0, so storm 500 10 asks for 500 reports a second over 10
    // seconds without added digits. With a wrong word count rate is already empty, so that case
    // still ends in the error.
    const auto field =
        words.size() == 4 ? WholeNumber(words[3], 0, kMaximumStormFieldBytes) : std::optional<int>(0);
    if (!rate || !seconds || !field)
      return Error(QStringLiteral("storm RATE SECONDS [FIELD_BYTES] (0 to ") +
                   QString::number(kMaximumStormRate) +
                   QStringLiteral(" reports a second, 0 to 3600 s, fields of 0 to ") +
                   QString::number(kMaximumStormFieldBytes) + QStringLiteral(" bytes more)"));
    for (DvrSimulator* dvr : targets()) dvr->startStorm(int(*rate), int(*seconds), int(*field));
    return kOk;
  }
  if (command == u"drop" || command == u"stop" || command == u"start" || command == u"keepalivenow") {
    for (DvrSimulator* dvr : targets()) {
      if (command == u"drop") dvr->dropLinks();
      if (command == u"stop") dvr->stopListening();
      // A DVR that cannot listen ends the loop: those before it are already started, and those
      // after it are not tried.
      if (command == u"start" && !dvr->listen()) return Error(QStringLiteral("cannot listen again"));
      if (command == u"keepalivenow") dvr->sendKeepAlives();
    }
    return kOk;
  }
  if (command == u"status") return status();
  if (command == u"polling") {
    int polling = 0;
    for (const DvrSimulator* dvr : targets()) polling += dvr->pollingCount();
    return kOk + u' ' + QString::number(polling);
  }
  if (command == u"quit") {
    emit quitRequested();
    return kOk;
  }
  return Error(QStringLiteral("unknown command ") + words.first());
}

QString DvrSimulatorGroup::define(const QStringList& words) {
  if (words.size() < 2 || words.size() > 3) return Error(QStringLiteral("dvr NAME [PORT]"));
  if (find(words[1])) return Error(QStringLiteral("a DVR named ") + words[1] + QStringLiteral(" exists"));
  // Without a port word the value is 0, so the error below reads words[2] only when it exists. The
  // reply gives the port really taken, which 0 leaves open.
  const auto port = words.size() == 3 ? WholeNumber(words[2], 0, 65535) : std::optional<int>(0);
  if (!port) return Error(QStringLiteral("port ") + words[2]);
  DvrSimulatorSettings settings;
  settings.logicalName = words[1];
  DvrSimulator* dvr = add(settings, static_cast<quint16>(*port));
  if (!dvr) return Error(QStringLiteral("cannot listen on port ") + QString::number(*port));
  return kOk + u' ' + dvr->logicalName() + u' ' + QString::number(dvr->port());
}

QString DvrSimulatorGroup::setting(const QStringList& words) {
  const QString command = words.first().toLower();
  if (command == u"user") {
    if (words.size() != 3) return Error(QStringLiteral("user NAME PASSWORD"));
    for (DvrSimulator* dvr : targets()) dvr->settings().users.insert(words[1], words[2]);
    return kOk;
  }
  const auto value = words.size() == 2 ? WholeNumber(words[1], 0, 3600000) : std::nullopt;
  if (!value) return Error(command + QStringLiteral(" NUMBER"));
  for (DvrSimulator* dvr : targets()) {
    // The shared check lets 0 to 3600000 through, so channels is brought into 1 to 32 here:
    // channels 40 sets 32 and channels 0 sets 1, both with OK.
    if (command == u"channels") dvr->settings().channels = std::clamp(*value, 1, 32);
    if (command == u"maxframerate") dvr->settings().maximumFramerate = *value;
    if (command == u"keepalive") dvr->setKeepAliveMs(*value);
  }
  return kOk;
}

QString DvrSimulatorGroup::event(const QStringList& words) {
  const QString command = words.first().toLower();
  const QString type = command == u"alarm"       ? QStringLiteral("Alarm")
                       : command == u"videoloss" ? QStringLiteral("VideoLoss")
                                                 : QStringLiteral("Motion");
  const auto channel = words.size() == 3 ? WholeNumber(words[1], 1, 32) : std::nullopt;
  const auto status = words.size() == 3 ? EventStatus(type, words[2]) : std::nullopt;
  if (!channel || !status) return Error(command + QStringLiteral(" CHANNEL STATUS"));
  int told = 0;
  for (DvrSimulator* dvr : targets()) {
    // Each DVR has its own channel count. One with too few channels ends the command with an
    // error, though DVRs earlier in the list have already handled their report.
    if (*channel > dvr->settings().channels) return Error(QStringLiteral("no channel ") + words[1]);
    told += dvr->reportEvent(type, *channel, *status);
  }
  return kOk + u' ' + QString::number(told);
}

QString DvrSimulatorGroup::fault(const QStringList& words) {
  if (words.size() < 2 || words.size() > 3) return Error(QStringLiteral("fault NAME [on|off|MS]"));
  const QString name = words[1].toLower();
  const QString argument = words.size() == 3 ? words[2].toLower() : QStringLiteral("on");
  // Only slow takes a number; for the other faults the word must be on or off, and a missing word
  // means on.
  if (argument != u"on" && argument != u"off" && name != u"slow") return Error(QStringLiteral("on or off"));
  const bool on = argument == u"on";
  for (DvrSimulator* dvr : targets()) {
    DvrSimulatorFaults& faults = dvr->faults();
    if (name == u"none") {
      faults = {};
    } else if (name == u"refuselogin") {
      faults.refuseLogin = on;
    } else if (name == u"silent") {
      faults.silent = on;
    } else if (name == u"drop") {
      faults.dropOnRequest = on;
    } else if (name == u"malformed") {
      faults.malformed = on;
    } else if (name == u"triggerfail") {
      faults.triggerFails = on;
    } else if (name == u"unending") {
      faults.unendingLine = on;
    } else if (name == u"slow") {
      // words.value gives an empty text when the word is missing, where words[2] would be out of
      // range. So fault slow alone is an error, fault slow 250 sets 250 ms, and fault slow off
      // sets 0.
      const auto ms = argument == u"off" ? std::optional<int>(0) : WholeNumber(words.value(2), 0, 600000);
      if (!ms) return Error(QStringLiteral("fault slow MS"));
      faults.slowMs = *ms;
    } else {
      return Error(QStringLiteral("unknown fault ") + words[1]);
    }
  }
  return kOk;
}

// Covers every DVR whatever the selection. An entry reads name=port/links/logged in, so
// DVR1=5000/2/1 has two links, one of them logged in.
QString DvrSimulatorGroup::status() const {
  QString text = kOk;
  for (const DvrSimulator* dvr : dvrs_) {
    text += u' ' + dvr->logicalName() + u'=' + QString::number(dvr->port()) + u'/' +
            QString::number(dvr->linkCount()) + u'/' + QString::number(dvr->loggedInCount());
  }
  return text;
}

}  // namespace vistrand
