/*
 * Declares a handler that adds no fields of its own: its steps are static, and the connection
 * state they change is held by the window passed in.
 */
#pragma once

#include "dvr/ResponseCases.h"

namespace vistrand {

// The answers that move the connection: CONNECT, CLOSE and the blank answer.
class ConnectionResponses : public ResponseCases {
 public:
  bool HandlesResponse(const QString& responseValue) const override;
  // Returns true for any input; a first value other than TagConnect or TagClose is handled as
  // blank.
  bool Handle(frmDisplayTemplate& window, const ResponseElements& sResult,
              const QString& sResponseOrg) override;

 private:
  static void ConnectAnswer(frmDisplayTemplate& window, const ResponseElements& sResult,
                            const QString& sResponseOrg);
  static void ConnectedAndLoggedIn(frmDisplayTemplate& window);
  static void ConnectedWhileClosing(frmDisplayTemplate& window);
  static void LogInRefused(frmDisplayTemplate& window, const QString& sMessage);
  static void CloseAnswer(frmDisplayTemplate& window, const ResponseElements& sResult,
                          const QString& sResponseOrg);
  static void BlankAnswer(frmDisplayTemplate& window, const QString& sResponseOrg);
};

}  // namespace vistrand
