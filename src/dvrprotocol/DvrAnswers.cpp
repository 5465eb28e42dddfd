#include "dvrprotocol/DvrAnswers.h"

#include "dvrprotocol/DvrElementWriter.h"
#include "dvrprotocol/DvrVocabulary.h"

namespace vistrand {

QString RequestName(const DvrElements& request) {
  if (request.isEmpty() || request.first().name != u"REQUEST") return {};
  return request.first().value;
}

DvrElements DvrAnswer(const DvrElements& request, std::initializer_list<QStringView> echo,
                      const QString& message) {
  DvrElements answer{{QStringLiteral("RESPONSE"), RequestName(request).toUpper()}};
  for (const QStringView name : echo) {
    if (HasDvrElement(request, name)) answer.append({name.toString(), DvrElementValue(request, name)});
  }
  answer.append({QStringLiteral("MESSAGE"), message});
  return answer;
}

QString DvrAnswerText(const DvrElements& request, std::initializer_list<QStringView> echo,
                      const QString& message) {
  return DvrElementsText(DvrAnswer(request, echo, message));
}

DvrElements NoLinkAnswer(const DvrElements& request) {
  const QString name = RequestName(request).toUpper();
  if (name == u"CLOSE") return DvrAnswer(request, {u"VS"}, dvr_vocabulary::TagServerClosed);
  // The view comes before the message so that the window knows which stream ended.
  if (name == u"ENDLIVESTREAM") {
    return DvrAnswer(request, {u"VIEW", u"VS", u"CHANNEL"}, dvr_vocabulary::TagLiveStreamEnded);
  }
  return DvrAnswer(request, {u"VS", u"VIEW"}, dvr_vocabulary::TagNoServerProvided);
}

DvrElements ConnectFailureAnswer(const DvrElements& request, const QString& message) {
  return DvrAnswer(request, {u"VS"}, message);
}

}  // namespace vistrand
