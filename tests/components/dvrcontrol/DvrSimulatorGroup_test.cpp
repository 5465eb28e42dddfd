// The simulator's command language, its scripts and its control port.
#include "dvrsim/DvrSimulatorGroup.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpSocket>

#include "DvrLinkFixture.h"
#include "dvrsim/DvrSimulatorControlPort.h"
#include "dvrsim/DvrSimulatorScript.h"

namespace vistrand::test {
namespace {

// Gives each test its own empty group, driven through execute, whose replies start with OK or
// ERROR. A DVR has to be added with the dvr command before pollingControl can find it by name.
class DvrSimulatorGroupTest : public ProgramFolderFixture {
 protected:
  // A control logged in to the named DVR of the group, with event polling on.
  std::unique_ptr<TarsenApi> pollingControl(const QString& name, QStringList& responses) {
    auto control = std::make_unique<TarsenApi>();
    // The connection keeps a reference to the caller's list, so the list must outlive the returned
    // control. Declaring the list first ensures this, as locals are destroyed in reverse order.
    QObject::connect(control.get(), &TarsenApi::Response,
                     [&](const QString& text) { responses.append(text); });
    DvrSimulator* dvr = group.find(name);
    // Logs in as op with the password pw, so "user op pw" must have been carried out for this DVR
    // beforehand.
    control->Request("<REQUEST>Connect</REQUEST><VS>" + name +
                     "</VS><VSTYPE>TX8100</VSTYPE><ADDRESS>127.0.0.1</ADDRESS>"
                     "<PORT>" +
                     QString::number(dvr->port()) + "</PORT><USERID>op</USERID><PASSWORD>pw</PASSWORD>");
    // Sent without waiting for the login answer. Both answers are awaited together below, so a
    // caller's list starts with two texts and its first event is at index 2.
    control->Request("<REQUEST>EventPolling</REQUEST><VS>" + name + "</VS><COMMAND>Enable</COMMAND>");
    EXPECT_TRUE(WaitUntil([&] { return responses.size() == 2; }));
    EXPECT_TRUE(responses.value(0).contains("CONNECTED AND LOGGED IN"));
    return control;
  }

  DvrSimulatorGroup group;
};

// The two controls show which DVRs a command reaches. While all are selected the alarm goes to
// both; after DVR2 is selected the video loss and the drop go to it alone. DVR1's list therefore
// ends at 3 texts (two answers, one alarm) and DVR2's at 5 (two answers, two events, SERVER
// CLOSED).
TEST_F(DvrSimulatorGroupTest, ServesSeveralDvrsAndAddressesTheSelectedOne) {
  const QString one = group.execute("dvr DVR1 0");
  ASSERT_TRUE(one.startsWith("OK DVR1 ")) << one.toStdString();
  EXPECT_EQ(one, "OK DVR1 " + QString::number(group.find("DVR1")->port()));
  ASSERT_TRUE(group.execute("dvr DVR2").startsWith("OK DVR2 "));
  EXPECT_EQ(group.execute("select all"), "OK");
  EXPECT_EQ(group.execute("user op pw"), "OK");
  EXPECT_EQ(group.execute("polling"), "OK 0");
  QStringList first, second;
  auto control1 = pollingControl("DVR1", first);
  auto control2 = pollingControl("DVR2", second);
  EXPECT_EQ(group.execute("polling"), "OK 2");

  // The number in the reply is how many links the event went to: 2 with both DVRs selected, 1 for
  // the video loss below.
  EXPECT_EQ(group.execute("alarm 3 set"), "OK 2");
  // Written in lower case on purpose: the name still selects DVR2.
  ASSERT_EQ(group.execute("select dvr2"), "OK");
  EXPECT_EQ(group.execute("videoloss 5 detected"), "OK 1");
  ASSERT_TRUE(WaitUntil([&] { return first.size() == 3 && second.size() == 4; }));
  EXPECT_TRUE(first[2].contains("<CHANNEL>3</CHANNEL><TYPE>Alarm</TYPE><STATUS>Set</STATUS>"));
  EXPECT_TRUE(
      second[3].contains("<VS>DVR2</VS><CHANNEL>5</CHANNEL><TYPE>VideoLoss</TYPE><STATUS>Detected</STATUS>"));
  const QString status = group.execute("status");
  EXPECT_EQ(status, "OK DVR1=" + QString::number(group.find("DVR1")->port()) +
                        "/1/1 DVR2=" + QString::number(group.find("DVR2")->port()) + "/1/1");

  EXPECT_EQ(group.execute("drop"), "OK");
  // No request was made for this text; the control reports SERVER CLOSED by itself when its link
  // is dropped.
  ASSERT_TRUE(WaitUntil([&] { return second.size() == 5; }));
  EXPECT_TRUE(second[4].contains("SERVER CLOSED"));
  EXPECT_EQ(first.size(), 3) << "only the selected DVR dropped its link";
}

// Each command has one thing wrong, such as a name already in use, a port above 65535, channel 17,
// a status word that does not belong to its event type, or a missing or non-numeric argument. DVR1
// is added first, so that "dvr DVR1" fails as a duplicate and the event commands have a DVR to act
// on.
TEST_F(DvrSimulatorGroupTest, RefusesCommandsItCannotCarryOut) {
  ASSERT_TRUE(group.execute("dvr DVR1").startsWith("OK"));
  for (const char* command : {"dvr DVR1",
                              "dvr DVR3 70000",
                              "alarm 17 set",
                              "alarm 3 open",
                              "videoloss 5 recovered",
                              "motion x detected",
                              "fault slow",
                              "fault slow soon",
                              "fault sideways",
                              "fault silent maybe",
                              "select DVR9",
                              "flood 0",
                              "send",
                              "user onlyname",
                              "channels",
                              "frobnicate",
                              "storm 10",
                              "storm 10 1 65001",
                              "storm 10 1 x",
                              "fault unending maybe"}) {
    EXPECT_TRUE(group.execute(command).startsWith("ERROR ")) << command;
  }
  // Comments and blank lines count as carried out, so they get OK rather than an error.
  EXPECT_EQ(group.execute("# a comment"), "OK");
  EXPECT_EQ(group.execute("   "), "OK");
}

TEST_F(DvrSimulatorGroupTest, SetsFaultsByCommand) {
  ASSERT_TRUE(group.execute("dvr DVR1").startsWith("OK"));
  // A reference to the DVR's own faults, so the effect of each later command can be read here
  // without another find.
  DvrSimulatorFaults& faults = group.find("DVR1")->faults();
  // A fault named without a word is switched on, just as "on" does; slow takes its delay in
  // milliseconds instead.
  for (const char* command : {"fault refuselogin", "fault silent on", "fault drop", "fault malformed",
                              "fault triggerfail", "fault slow 250", "fault unending"}) {
    EXPECT_EQ(group.execute(command), "OK") << command;
  }
  EXPECT_TRUE(faults.refuseLogin && faults.silent && faults.dropOnRequest && faults.malformed &&
              faults.triggerFails && faults.unendingLine);
  EXPECT_EQ(faults.slowMs, 250);
  EXPECT_EQ(group.execute("fault silent off"), "OK");
  EXPECT_FALSE(faults.silent);
  EXPECT_EQ(group.execute("fault none"), "OK");
  EXPECT_FALSE(faults.refuseLogin || faults.dropOnRequest || faults.malformed || faults.triggerFails ||
               faults.unendingLine);
  EXPECT_EQ(faults.slowMs, 0);
}

// The first append runs dvr, user and wait, which gives 3 replies, and holds back the two lines
// after the wait. Calling onWaitElapsed directly takes the place of the 600000 ms, ten minutes;
// the remaining two lines then run, which makes 5 replies. The faulty "wait x" is answered with an
// error and does not start another wait.
TEST_F(DvrSimulatorGroupTest, AScriptWaitsWhereItSays) {
  DvrSimulatorScript script(group);
  QStringList replies;
  QObject::connect(&script, &DvrSimulatorScript::replied,
                   [&](const QString& line, const QString& reply) { replies.append(line + " -> " + reply); });
  ASSERT_TRUE(script.append({"dvr DVR1 0", "user op pw", "wait 600000", "fault silent", "wait x"}));
  EXPECT_TRUE(script.waiting());
  EXPECT_EQ(replies.size(), 3);
  EXPECT_FALSE(group.find("DVR1")->faults().silent);
  script.onWaitElapsed();
  EXPECT_TRUE(group.find("DVR1")->faults().silent);
  ASSERT_EQ(replies.size(), 5);
  EXPECT_TRUE(replies[4].startsWith("wait x -> ERROR"));
  EXPECT_EQ(group.find("DVR1")->settings().users.value("op"), "pw");
}

TEST_F(DvrSimulatorGroupTest, TakesCommandsOnItsControlPort) {
  DvrSimulatorControlPort port(group);
  ASSERT_TRUE(port.listen(0));
  QSignalSpy quit(&group, &DvrSimulatorGroup::quitRequested);
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, port.port());
  // Written before the connection is made; the socket buffers the bytes and sends them once
  // connected. The four commands may arrive together, and each line still gets its own reply.
  client.write("dvr DVR7\nstatus\nnonsense\nquit\n");
  // Replies can come in pieces, so the test waits for four line feeds. Using peek leaves the bytes
  // in the buffer for each new try and for readAll afterwards.
  ASSERT_TRUE(WaitUntil(
      [&] { return client.bytesAvailable() > 0 && QByteArray(client.peek(4096)).count('\n') == 4; }));
  const QList<QByteArray> lines = client.readAll().split('\n');
  EXPECT_TRUE(lines[0].startsWith("OK DVR7 "));
  EXPECT_TRUE(lines[1].startsWith("OK DVR7="));
  EXPECT_TRUE(lines[2].startsWith("ERROR unknown command"));
  EXPECT_EQ(lines[3], "OK");
  EXPECT_EQ(quit.size(), 1);
}

}  // namespace
}  // namespace vistrand::test
