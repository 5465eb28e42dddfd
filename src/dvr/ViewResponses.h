#pragma once

#include "dvr/ResponseCases.h"

namespace vistrand {

// The answers about views and live streams: CREATEVIEW, MOVEVIEW,
// BEGINLIVESTREAM, ENDLIVESTREAM and DELETEVIEW.
class ViewResponses : public ResponseCases {
 public:
  bool HandlesResponse(const QString& responseValue) const override;
  bool Handle(frmDisplayTemplate& window, const ResponseElements& sResult,
              const QString& sResponseOrg) override;

 private:
  static bool CreateViewAnswer(frmDisplayTemplate& window, const ResponseElements& sResult,
                               const QString& sResponseOrg);
  static void MoveViewAnswer(frmDisplayTemplate& window, const ResponseElements& sResult,
                             const QString& sResponseOrg);
  static void BeginLiveStreamAnswer(frmDisplayTemplate& window, const ResponseElements& sResult,
                                    const QString& sResponseOrg);
  static bool EndLiveStreamAnswer(frmDisplayTemplate& window, const ResponseElements& sResult,
                                  const QString& sResponseOrg);
  static void DeleteViewAnswer(frmDisplayTemplate& window, const ResponseElements& sResult,
                               const QString& sResponseOrg);
};

}  // namespace vistrand
