#include "components/dvrcontrol/TarsenApi.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>

#include "components/dvrcontrol/TarsenLink.h"
#include "components/dvrcontrol/TarsenViewTable.h"
#include "dvrprotocol/DvrAnswers.h"
#include "dvrprotocol/DvrElementReader.h"
#include "dvrprotocol/DvrVocabulary.h"
#include "dvrprotocol/PasswordMask.h"
#include "foundation/FailureTrap.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"

namespace vistrand {
namespace {

// A refused request goes to the log on one line, its password masked.
QString LoggableRequest(const QString& text) {
  QString shown = MaskPasswordElements(text);
  return shown.replace(u'\r', QStringLiteral("{CR}")).replace(u'\n', QStringLiteral("{LF}"));
}

float Twips(qreal pixels) { return static_cast<float>(pixels * TarsenApi::kTwipsPerPixel); }
int Pixels(float twips) { return qRound(twips / TarsenApi::kTwipsPerPixel); }

}  // namespace

TarsenApi::TarsenApi(QWidget* parent)
    : QWidget(parent), views_(std::make_unique<TarsenViewTable>()), link_(std::make_unique<TarsenLink>()) {
  setAcceptDrops(true);
  resize(640, 480);
  // Queued: an answer is never delivered inside the Request call that caused it.
  connect(link_.get(), &TarsenLink::response, this, &TarsenApi::onLinkResponse, Qt::QueuedConnection);
}

TarsenApi::~TarsenApi() = default;

void TarsenApi::DropLink(const QString& reason) { link_->Drop(reason); }

void TarsenApi::Request(const QString& text) {
  Trap(QStringLiteral("TarsenAPI, Request"), [&] {
    if (text.contains(u'\r') || text.contains(u'\n')) {
      LogAlwaysEventFile(
          QStringLiteral("TarsenAPI, Request() ??? ERROR, request refused, it holds a line break, sData=") +
          LoggableRequest(text) + u';');
      return;
    }
    const auto request = ReadDvrElements(text);
    const QString name = request ? RequestName(*request) : QString();
    if (name.isEmpty()) {
      LogAlwaysEventFile(
          QStringLiteral("TarsenAPI, Request() ??? ERROR, request refused, not a request text, sData=") +
          LoggableRequest(text) + u';');
      return;
    }
    if (TarsenViewTable::IsViewRequest(name.toUpper())) {
      deliverLater(views_->answer(*request));
      update();
      return;
    }
    link_->send(text, *request);
  });
}

void TarsenApi::deliverLater(const QString& text) {
  QMetaObject::invokeMethod(
      this, [this, text] { emit Response(text, {}); }, Qt::QueuedConnection);
}

void TarsenApi::onLinkResponse(const QString& text, const DvrElements& elements) {
  // Follow the streams that the DVR confirms, so the views show live or idle.
  if (!elements.isEmpty() && elements.first().name == u"RESPONSE") {
    const QString name = elements.first().value.toUpper();
    const QString message = DvrElementValue(elements, u"MESSAGE").toUpper();
    const QString view = DvrElementValue(elements, u"VIEW");
    if (name == u"BEGINLIVESTREAM" && message == dvr_vocabulary::TagLiveStreamStarted) {
      const auto channel = NumericValue(DvrElementValue(elements, u"CHANNEL"));
      views_->setLive(view, channel && *channel >= 0 && *channel <= 1024 ? static_cast<int>(*channel) : 0);
      update();
    } else if (name == u"ENDLIVESTREAM" && message == dvr_vocabulary::TagLiveStreamEnded) {
      views_->setIdle(view);
      update();
    } else if (name == u"CLOSE" && message == dvr_vocabulary::TagServerClosed) {
      views_->setAllIdle();
      update();
    }
  }
  emit Response(text, elements);
}

float TarsenApi::Left() const { return Twips(x()); }
float TarsenApi::Top() const { return Twips(y()); }
float TarsenApi::Width() const { return Twips(width()); }
float TarsenApi::Height() const { return Twips(height()); }
void TarsenApi::setLeft(float twips) { move(Pixels(twips), y()); }
void TarsenApi::setTop(float twips) { move(x(), Pixels(twips)); }
void TarsenApi::setWidth(float twips) { resize(std::max(0, Pixels(twips)), height()); }
void TarsenApi::setHeight(float twips) { resize(width(), std::max(0, Pixels(twips))); }

void TarsenApi::setResponseTimeoutMs(int milliseconds) { link_->setResponseTimeoutMs(milliseconds); }
int TarsenApi::responseTimeoutMs() const { return link_->responseTimeoutMs(); }
void TarsenApi::setKeepAlivePeriodMs(int milliseconds) { link_->setKeepAlivePeriodMs(milliseconds); }
int TarsenApi::keepAlivePeriodMs() const { return link_->keepAlivePeriodMs(); }
void TarsenApi::setMaximumLineBytes(qsizetype bytes) { link_->setMaximumLineBytes(bytes); }
void TarsenApi::onResponseTimeout() { link_->onResponseTimeout(); }
void TarsenApi::onSilenceCheck() { link_->onSilenceCheck(); }
void TarsenApi::WriteHeldBackLines() { link_->WriteHeldBackLines(); }

void TarsenApi::WriteAllHeldBackLines() { link_->WriteAllHeldBackLines(); }
void TarsenApi::SetIntakePaused(bool paused) { link_->SetIntakePaused(paused); }

bool TarsenApi::IntakePaused() const { return link_->IntakePaused(); }
bool TarsenApi::linkOpen() const { return link_->isOpen(); }
bool TarsenApi::linkProbing() const { return link_->probing(); }
const QList<TarsenView>& TarsenApi::views() const { return views_->views(); }
const TarsenView* TarsenApi::view(const QString& name) const { return views_->find(name); }

void TarsenApi::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  for (const auto& view : views_->views()) {
    painter.fillRect(view.rect, view.live ? QColor(0, 70, 0) : QColor(45, 45, 45));
    painter.setPen(Qt::lightGray);
    painter.drawRect(view.rect.adjusted(0, 0, -1, -1));
    const QString channel = view.channel > 0 ? QStringLiteral("channel ") + QString::number(view.channel)
                                             : QStringLiteral("no camera");
    painter.setPen(Qt::white);
    painter.drawText(
        view.rect.adjusted(4, 4, -4, -4), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
        view.name + u'\n' + channel + u'\n' + (view.live ? QStringLiteral("live") : QStringLiteral("idle")));
  }
}

void TarsenApi::mousePressEvent(QMouseEvent* event) {
  emit ClickIn(Twips(event->position().x()), Twips(event->position().y()));
}

void TarsenApi::dragEnterEvent(QDragEnterEvent* event) { event->acceptProposedAction(); }
void TarsenApi::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void TarsenApi::dropEvent(QDropEvent* event) {
  event->acceptProposedAction();
  emit CameraDropped(event->source(), Twips(event->position().x()), Twips(event->position().y()));
}

}  // namespace vistrand
