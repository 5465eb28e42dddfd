#include <gtest/gtest.h>

#include "dvr/DvrLinkFixture.h"

namespace vistrand {
namespace {

// The host closes a server-mode window whose Connect the simulated DVR has not answered yet.
class ClosingBeforeConnectedTest : public test::DvrLinkFixture {
 protected:
  bool CanCloseForm() const { return parent->Notices().contains(QStringLiteral("Can Close Form|2-3-900")); }
  int Closes() const { return RequestCount(QStringLiteral("<REQUEST>Close</REQUEST>")); }
};

TEST_F(ClosingBeforeConnectedTest, ALateAcceptanceIsClosedAgainAndTheClosingEnds) {
  dvr->faults().slowMs = 200;
  window->Load();
  ASSERT_TRUE(window->blnConnectOutstanding);
  window->DeviceFormClose();
  EXPECT_FALSE(CanCloseForm());  // the answer is still to come
  ASSERT_TRUE(Pump([&] { return CanCloseForm(); }));
  EXPECT_EQ(RequestCount(QStringLiteral("<REQUEST>Connect</REQUEST>")), 1);
  EXPECT_EQ(Closes(), 1);
  EXPECT_EQ(dvr->loggedInCount(), 0);  // the session ended
  EXPECT_FALSE(Requested(QStringLiteral("<REQUEST>EventPolling</REQUEST>")));
  EXPECT_TRUE(parent->sentEvents.empty());  // no event 10322
  EXPECT_FALSE(parent->connected);
  EXPECT_FALSE(window->blnVistrandConnected);
  EXPECT_TRUE(parent->hostEvents.empty());  // the SERVER CLOSED answered our Close
  EXPECT_TRUE(MainLog().contains(
      QStringLiteral("Tarsen, frmDisplayTemplate, ProcessResponse(2-3-900) Case TagConnect, the connection "
                     "was accepted while "
                     "the window closes, it is closed again, DVRIP=127.0.0.1, DVRName=Lobby DVR;")));
  EXPECT_EQ(parent->Notices().count(QStringLiteral("Can Close Form|2-3-900")), 1);
  ASSERT_TRUE(window->Unload());
  EXPECT_EQ(parent->formClosed, QStringList(QStringLiteral("2-3-900")));
}

TEST_F(ClosingBeforeConnectedTest, AConnectThatTimesOutEndsTheClosingWithoutAClose) {
  dvr->faults().silent = true;
  window->Load();
  window->DeviceFormClose();
  ASSERT_TRUE(Pump([&] { return dvr->requests().size() >= 1; }));
  EXPECT_FALSE(CanCloseForm());
  PassResponseTimeout();  // the control answers SERVER NOT RESPONDING
  ASSERT_TRUE(Pump([&] { return CanCloseForm(); }));
  EXPECT_EQ(Closes(), 0);
  EXPECT_TRUE(parent->sentEvents.empty());
  EXPECT_FALSE(window->ConnectRetry.pending());  // a closing window does not try again
  EXPECT_TRUE(window->Unload());
}

TEST_F(ClosingBeforeConnectedTest, ARefusedLoginEndsTheClosingAfterItsOwnClose) {
  dvr->faults().refuseLogin = true;
  dvr->faults().slowMs = 100;
  window->Load();
  window->DeviceFormClose();
  ASSERT_TRUE(Pump([&] { return CanCloseForm(); }));
  EXPECT_EQ(Closes(), 1);
  EXPECT_TRUE(window->blnInDeviceFormCloseStep4);
  EXPECT_FALSE(window->blnDeviceFormCloseStep3);
  EXPECT_TRUE(window->Unload());
}

TEST_F(ClosingBeforeConnectedTest, AnAcceptanceAfterTheLastStepEndsTheSessionWithoutASecondStep) {
  window->Load();
  ASSERT_TRUE(ConnectedAndPolling());
  window->DeviceFormClose();
  ASSERT_TRUE(Pump([&] { return CanCloseForm(); }));
  // A Connect answer after the last step (a session the control restored on its own) is ended again.
  Respond(QStringLiteral("<RESPONSE>Connect</RESPONSE><MESSAGE>CONNECTED AND LOGGED IN</MESSAGE>"));
  EXPECT_EQ(parent->Requests().count(QStringLiteral("<REQUEST>Close</REQUEST><VS>Vistrand-3</VS>")), 2);
  EXPECT_FALSE(window->blnVistrandConnected);
  EXPECT_EQ(parent->sentEvents.size(), 1u);  // the 10322 of the first acceptance only
  EXPECT_EQ(parent->Notices().count(QStringLiteral("Can Close Form|2-3-900")), 1);
  EXPECT_TRUE(window->Unload());
}

}  // namespace
}  // namespace vistrand
