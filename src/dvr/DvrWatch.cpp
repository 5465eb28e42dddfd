#include "dvr/DvrWatch.h"

namespace vistrand {

QString DvrLinkStateText(DvrLinkState state) {
  switch (state) {
    case DvrLinkState::NotStarted:
      return QStringLiteral("not started");
    case DvrLinkState::Connecting:
      return QStringLiteral("connecting");
    case DvrLinkState::LoggedIn:
      return QStringLiteral("logged in");
    case DvrLinkState::Retrying:
      return QStringLiteral("retrying");
    case DvrLinkState::Closing:
      return QStringLiteral("closing");
    case DvrLinkState::Closed:
      return QStringLiteral("closed");
    case DvrLinkState::Standby:
      return QStringLiteral("standby");
  }
  return QStringLiteral("connecting");
}

}  // namespace vistrand
