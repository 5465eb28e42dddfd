// Feeds arbitrary workstation bytes through the socket component's record
// framer into a server object's command table, in-process: the records reach
// Callback as the component hands them over, and the replies are caught by a
// stand-in socket component. The server object has its display window but no
// DVR, so commands that need the DVR are refused as they would be.
#include <QApplication>
#include <QList>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzProcess.h"
#include "com/ComponentFactory.h"
#include "components/socketserver/SocketComponent.h"
#include "dvr/DisplayWindows.h"
#include "dvr/frmDisplayTemplate.h"
#include "foundation/Constants.h"
#include "foundation/ControlCharacters.h"
#include "server/VistrandProcess.h"
#include "server/clsVistrand.h"
#include "wsprotocol/RecordFramer.h"

using namespace vistrand;

// Showing the display window (command 34) loads fontconfig, which keeps
// allocations it never frees: they are no leak of the code under test.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

// The replies the server object sends, as the component would frame them.
class CaughtReplies : public SocketComponent {
 public:
  void CommandDone(std::int16_t, const QString& sReply) override { replies.append(sReply); }
  void CurrentVideoFile(std::int16_t, const QString& sReply) override { replies.append(sReply); }
  void SendCommand(const QString& text) override { events.append(text); }
  void DebugModeOnOff(bool, std::int32_t) override {}
  QList<QString> replies;
  QList<QString> events;
};

struct FuzzedProcess {
  FuzzedProcess() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_workstation_commands";
    static char* argv[] = {name, nullptr};
    application = std::make_unique<QApplication>(argc, argv);
    process = std::make_unique<VistrandProcess>();
    ComponentFactory::Register(kSocketServerProgId, [] { return std::make_shared<CaughtReplies>(); });
    GrowFrmMain(0);
    SetDisplayWindow(0, frmDisplayTemplate::Create());
  }
  std::unique_ptr<QApplication> application;
  std::unique_ptr<VistrandProcess> process;
};

// The fields of a framed record (start and end taken off).
QList<QByteArray> FieldsOf(const QByteArray& record) {
  return record.mid(1, record.size() - 2).split(kFieldSeparator);
}

bool IsCode(const QByteArray& field) {
  if (field.isEmpty() || field.size() > 5) return false;
  return std::all_of(field.cbegin(), field.cend(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Never destroyed: the process-wide windows outlive any application object destroyed at exit.
  static FuzzedProcess& process = *new FuzzedProcess;
  (void)process;
  fuzz::ResetSwitches();
  auto server = std::make_shared<clsVistrand>();
  auto socket = std::dynamic_pointer_cast<CaughtReplies>(server->oSocket());
  fuzz::Require(socket != nullptr, "the server object holds the socket component it created");

  RecordFramer framer(32 * 1024);
  framer.Feed(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  for (RecordFramer::Step step = framer.Next(); step.outcome == RecordFramer::Outcome::Record;
       step = framer.Next()) {
    const qsizetype repliesBefore = socket->replies.size();
    server->Callback(kSocketEventDataArrival, 1, QString::fromLatin1(step.record));
    const QList<QByteArray> fields = FieldsOf(step.record.toByteArray());
    const bool unsafe = std::any_of(fields.cbegin(), fields.cend(), [](const QByteArray& field) {
      return HoldsControlCharacter(QString::fromLatin1(field));
    });
    // A record with a control character in a field is answered NK by its code, or not at all.
    if (unsafe && socket->replies.size() > repliesBefore) {
      QByteArray digits;
      for (char c : fields.front()) {
        if (c < '0' || c > '9') break;
        digits += c;
      }
      fuzz::Require(socket->replies.size() == repliesBefore + 1, "a refused record gets one reply");
      fuzz::Require(socket->replies.last() == QString::fromLatin1(digits + kFieldSeparator + "NK"),
                    "a record holding a control character is answered NK by its code");
    }
    // No reply carries a control character but those of the version reply, nor a framing byte.
    for (qsizetype r = repliesBefore; r < socket->replies.size(); ++r) {
      QString reply = socket->replies[r];
      reply.remove(QStringLiteral("\t")).remove(QStringLiteral("\r\n"));
      reply.remove(QChar::fromLatin1(kFieldSeparator));
      fuzz::Require(!HoldsControlCharacter(reply), "replies hold no control characters of the client's");
    }
    if (IsCode(fields.front()) && !unsafe && fields.front().toInt() == 41)
      fuzz::Require(socket->replies.size() == repliesBefore + 1 && socket->replies.last() == "41\x1aOK",
                    "a ping is answered OK");
  }
  fuzz::Require(socket->events.isEmpty(), "no workstation record makes an event record");
  return 0;
}
