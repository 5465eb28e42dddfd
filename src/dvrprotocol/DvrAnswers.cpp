#include "dvrprotocol/DvrAnswers.h"

#include "dvrprotocol/DvrElementWriter.h"
#include "dvrprotocol/DvrVocabulary.h"

namespace vistrand {

QString RequestName(const DvrElements& request) {
  if (request.isEmpty() || request.first().name != u"REQUEST") return {};
  return request.first().value;
}

QString DvrAnswerText(const DvrElements& request, std::initializer_list<QStringView> echo,
                      const QString& message) {
  QString text = DvrElementText(u"RESPONSE", RequestName(request).toUpper());
  for (const QStringView name : echo) {
    if (HasDvrElement(request, name)) text += DvrElementText(name, DvrElementValue(request, name));
  }
  return text + DvrElementText(u"MESSAGE", message);
}

QString NoLinkAnswer(const DvrElements& request) {
  const QString name = RequestName(request).toUpper();
  if (name == u"CLOSE") return DvrAnswerText(request, {u"VS"}, dvr_vocabulary::TagServerClosed);
  // The view comes before the message so that the window knows which stream ended.
  if (name == u"ENDLIVESTREAM") {
    return DvrAnswerText(request, {u"VIEW", u"VS", u"CHANNEL"}, dvr_vocabulary::TagLiveStreamEnded);
  }
  return DvrAnswerText(request, {u"VS", u"VIEW"}, dvr_vocabulary::TagNoServerProvided);
}

QString ConnectFailureAnswer(const DvrElements& request, const QString& message) {
  return DvrAnswerText(request, {u"VS"}, message);
}

}  // namespace vistrand
