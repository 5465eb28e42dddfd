#pragma once

#include <QString>
#include <QStringView>
#include <initializer_list>

#include "dvrprotocol/DvrElement.h"

namespace vistrand {

// The request name of a request text's elements: the value of its first
// element when that is REQUEST, empty otherwise.
QString RequestName(const DvrElements& request);

// An answer: RESPONSE with the request name in upper case, then those of
// the request's elements named in echo that it holds, in the order given,
// then MESSAGE with message.
DvrElements DvrAnswer(const DvrElements& request, std::initializer_list<QStringView> echo,
                      const QString& message);
// The same answer written out.
QString DvrAnswerText(const DvrElements& request, std::initializer_list<QStringView> echo,
                      const QString& message);

// The answer to a request that no link to a DVR can carry: Close is answered
// "SERVER CLOSED" and EndLiveStream "LIVE STREAM ENDED", because their outcome
// is certain without a DVR; every other request "NO SERVER PROVIDED".
DvrElements NoLinkAnswer(const DvrElements& request);

// The answer to a Connect request that never reached a DVR.
DvrElements ConnectFailureAnswer(const DvrElements& request, const QString& message);

}  // namespace vistrand
