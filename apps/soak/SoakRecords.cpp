#include "SoakRecords.h"

#include "client/WorkstationClient.h"

namespace vistrand::soak {

using ws::WorkstationClient;

QByteArray SoakRecords::Next(int malformedShare) {
  closes_ = false;
  return static_cast<int>(random_.bounded(100)) < malformedShare ? Malformed() : Valid();
}

QByteArray SoakRecords::RandomText(int longest) {
  QByteArray text(static_cast<qsizetype>(random_.bounded(longest + 1)), Qt::Uninitialized);
  for (char& c : text) c = static_cast<char>(random_.bounded(256));
  return text;
}

QByteArray SoakRecords::Valid() {
  const QByteArray camera = QByteArray::number(random_.bounded(16));
  switch (random_.bounded(9)) {
    case 0:
      return WorkstationClient::CommandRecord({"39"});
    case 1:
      return WorkstationClient::CommandRecord({"47"});
    case 2:
      return WorkstationClient::CommandRecord({"36", QByteArray::number(random_.bounded(100))});
    case 3:
      return WorkstationClient::CommandRecord({"40", "5", "30"});
    case 4:
      return WorkstationClient::CommandRecord({"32", camera, "1", "Soak camera " + camera, "soak", "WS"});
    case 5:
      return WorkstationClient::CommandRecord(
          {"35", camera, "12/11/2009 10:00:00", "12/11/2009 10:05:00", "f"});
    case 6:
      return WorkstationClient::CommandRecord({"37", "1"});
    case 7:  // debug mode on and off: every message then passes the status box
      return WorkstationClient::CommandRecord({"34", random_.bounded(2) ? "1" : "0", "1"});
    default:
      return WorkstationClient::CommandRecord({"41", RandomText(64).toHex()});
  }
}

QByteArray SoakRecords::Malformed() {
  switch (random_.bounded(8)) {
    case 0:  // bytes of any kind, framing bytes too
      return RandomText(512);
    case 1:  // a control character in a name
      return WorkstationClient::CommandRecord({"32", "3", "10", "Lob\r\nby" + RandomText(16).toHex()});
    case 2:  // a code that is no number
      return WorkstationClient::CommandRecord({RandomText(8).toHex(), "1"});
    case 3:  // a missing field
      return WorkstationClient::CommandRecord({"40", "5"});
    case 4:  // an unknown code
      return WorkstationClient::CommandRecord({QByteArray::number(100 + random_.bounded(30000))});
    case 5:  // a record followed by CR LF: the message is no run of whole records
      return WorkstationClient::CommandRecord({"41"}) + "\r\n";
    case 6:  // an address that is none, a camera below zero
      return random_.bounded(2)
                 ? WorkstationClient::CommandRecord({"31", RandomText(20).toHex() + "..", "1", "2"})
                 : WorkstationClient::CommandRecord({"32", "-1", "10", "Lobby"});
    default:  // longer than any record may be: the server closes the connection
      closes_ = true;
      return QByteArray(1, '\x18') + QByteArray(40 * 1024, 'x');
  }
}

}  // namespace vistrand::soak
