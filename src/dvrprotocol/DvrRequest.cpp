#include "dvrprotocol/DvrRequest.h"

#include <cmath>

#include "dvrprotocol/DvrElementWriter.h"

namespace vistrand {

namespace {
QString Whole(std::int32_t number) { return QString::number(number); }
QString Channel(const UDTTarsenViewPane& pane) { return Whole(pane.IndexCamera + 1); }
}  // namespace

DvrRequest::DvrRequest(const QString& requestName) { Add(QStringLiteral("REQUEST"), requestName); }

DvrRequest& DvrRequest::Add(const QString& name, const QString& value) {
  elements_.append({name, value});
  return *this;
}

QString DvrRequest::Text() const { return DvrElementsText(elements_); }

const DvrElement* DvrRequest::UnsafeElement() const {
  for (const DvrElement& element : elements_) {
    for (const QChar c : element.value) {
      if (c == u'<' || c == u'>' || c == u'\r' || c == u'\n') return &element;
    }
  }
  return nullptr;
}

QString DvrRequest::TwipsAsPixels(std::int16_t twips) { return QString::number(twips / 15.0, 'g', 15); }

QString DvrRequest::TwipsAsWholePixels(std::int16_t twips) {
  return Whole(static_cast<std::int32_t>(std::nearbyint(twips / 15.0)));
}

DvrRequest DvrRequest::Connect(const UDTTarsenViewPane& pane) {
  DvrRequest request(QStringLiteral("Connect"));
  request.Add(QStringLiteral("VS"), pane.LogicalName)
      .Add(QStringLiteral("VSTYPE"), QStringLiteral("TX8100"))
      .Add(QStringLiteral("ADDRESS"), pane.IP)
      .Add(QStringLiteral("PORT"), Whole(pane.PortLiveVideo))
      .Add(QStringLiteral("USERID"), pane.UserName)
      .Add(QStringLiteral("PASSWORD"), pane.Password);
  return request;
}

DvrRequest DvrRequest::Close(const QString& sConnectedVS) {
  DvrRequest request(QStringLiteral("Close"));
  request.Add(QStringLiteral("VS"), sConnectedVS);
  return request;
}

DvrRequest DvrRequest::CreateView(const UDTTarsenViewPane& pane) {
  DvrRequest request(QStringLiteral("CreateView"));
  request.Add(QStringLiteral("VIEW"), pane.ViewName)
      .Add(QStringLiteral("TOP"), Whole(pane.Top))
      .Add(QStringLiteral("LEFT"), Whole(pane.Left))
      .Add(QStringLiteral("WIDTH"), TwipsAsPixels(pane.Width))
      .Add(QStringLiteral("HEIGHT"), TwipsAsPixels(pane.Height))
      .Add(QStringLiteral("RESOLUTION"), QStringLiteral("1CIF"));
  return request;
}

DvrRequest DvrRequest::MoveView(const UDTTarsenViewPane& pane, const QString& handleTime) {
  DvrRequest request(QStringLiteral("MoveView"));
  request.Add(QStringLiteral("VIEW"), pane.ViewName)
      .Add(QStringLiteral("HANDLE"), pane.ViewName + u'-' + handleTime)
      .Add(QStringLiteral("TOP"), Whole(pane.Top))
      .Add(QStringLiteral("LEFT"), Whole(pane.Left))
      .Add(QStringLiteral("WIDTH"), TwipsAsWholePixels(pane.Width))
      .Add(QStringLiteral("HEIGHT"), TwipsAsPixels(pane.Height));
  return request;
}

DvrRequest DvrRequest::MoveViewMin(const UDTTarsenViewPane& pane, const QString& handleTime) {
  DvrRequest request(QStringLiteral("MoveView"));
  request.Add(QStringLiteral("VIEW"), pane.ViewName)
      .Add(QStringLiteral("HANDLE"), pane.ViewName + u'-' + handleTime)
      .Add(QStringLiteral("LEFT"), Whole(pane.Left))
      .Add(QStringLiteral("TOP"), Whole(pane.Top))
      .Add(QStringLiteral("HEIGHT"), Whole(pane.Height))
      .Add(QStringLiteral("WIDTH"), Whole(pane.Width));
  return request;
}

DvrRequest DvrRequest::BeginLiveStream(const UDTTarsenViewPane& pane, const QString& sLogicalName) {
  DvrRequest request(QStringLiteral("BeginLiveStream"));
  request.Add(QStringLiteral("VIEW"), pane.ViewName)
      .Add(QStringLiteral("VS"), sLogicalName)
      .Add(QStringLiteral("CHANNEL"), Channel(pane));
  return request;
}

DvrRequest DvrRequest::EndLiveStream(const UDTTarsenViewPane& pane, const QString& sConnectedVS) {
  DvrRequest request(QStringLiteral("EndLiveStream"));
  request.Add(QStringLiteral("VIEW"), pane.ViewName)
      .Add(QStringLiteral("VS"), sConnectedVS)
      .Add(QStringLiteral("CHANNEL"), Channel(pane));
  return request;
}

DvrRequest DvrRequest::DeleteView(const UDTTarsenViewPane& pane) {
  DvrRequest request(QStringLiteral("DeleteView"));
  request.Add(QStringLiteral("VIEW"), pane.ViewName);
  return request;
}

DvrRequest DvrRequest::SearchTerminate(const QString& sConnectedVS, const UDTTarsenViewPane& playback) {
  DvrRequest request(QStringLiteral("SearchTerminate"));
  request.Add(QStringLiteral("VS"), sConnectedVS)
      .Add(QStringLiteral("VIEW"), playback.ViewName)
      .Add(QStringLiteral("CHANNEL"), Channel(playback));
  return request;
}

DvrRequest DvrRequest::TriggerStart(const QString& sConnectedVS, std::int16_t channel) {
  DvrRequest request(QStringLiteral("TriggerStart"));
  request.Add(QStringLiteral("VS"), sConnectedVS)
      .Add(QStringLiteral("CHANNEL"), Whole(channel))
      .Add(QStringLiteral("FRAMERATE"), QStringLiteral("30"));
  return request;
}

DvrRequest DvrRequest::TriggerStop(const QString& sConnectedVS, const QString& sAlarmChannel) {
  DvrRequest request(QStringLiteral("TriggerStop"));
  request.Add(QStringLiteral("VS"), sConnectedVS).Add(QStringLiteral("CHANNEL"), sAlarmChannel);
  return request;
}

DvrRequest DvrRequest::EventPolling(const QString& sConnectedVS, bool enable) {
  DvrRequest request(QStringLiteral("EventPolling"));
  request.Add(QStringLiteral("VS"), sConnectedVS)
      .Add(QStringLiteral("COMMAND"), enable ? QStringLiteral("Enable") : QStringLiteral("Disable"));
  return request;
}

}  // namespace vistrand
