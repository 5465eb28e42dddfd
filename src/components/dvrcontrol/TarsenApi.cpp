#include "components/dvrcontrol/TarsenApi.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>

#include "components/dvrcontrol/TarsenLink.h"

namespace vistrand {

TarsenApi::TarsenApi(QWidget* parent) : QWidget(parent) {
  setAcceptDrops(true);
  resize(640, 480);
}

TarsenApi::~TarsenApi() = default;

void TarsenApi::Request(const QString& text) { Q_UNUSED(text); }

float TarsenApi::Left() const { return float(x() * kTwipsPerPixel); }
float TarsenApi::Top() const { return float(y() * kTwipsPerPixel); }
float TarsenApi::Width() const { return float(width() * kTwipsPerPixel); }
float TarsenApi::Height() const { return float(height() * kTwipsPerPixel); }
void TarsenApi::setLeft(float twips) { move(qRound(twips / kTwipsPerPixel), y()); }
void TarsenApi::setTop(float twips) { move(x(), qRound(twips / kTwipsPerPixel)); }
void TarsenApi::setWidth(float twips) { resize(qRound(twips / kTwipsPerPixel), height()); }
void TarsenApi::setHeight(float twips) { resize(width(), qRound(twips / kTwipsPerPixel)); }

void TarsenApi::setResponseTimeoutMs(int) {}
int TarsenApi::responseTimeoutMs() const { return kDefaultResponseTimeoutMs; }
void TarsenApi::setReconnectDelaysMs(int, int) {}
int TarsenApi::reconnectDelayMs() const { return kDefaultReconnectInitialMs; }
void TarsenApi::setMaximumLineBytes(qsizetype) {}
void TarsenApi::onResponseTimeout() {}
void TarsenApi::onReconnectTick() {}
bool TarsenApi::linkOpen() const { return false; }
bool TarsenApi::restoringLink() const { return false; }
const QList<TarsenView>& TarsenApi::views() const { return views_; }
const TarsenView* TarsenApi::view(const QString&) const { return nullptr; }

void TarsenApi::paintEvent(QPaintEvent*) {}
void TarsenApi::mousePressEvent(QMouseEvent* event) {
  emit ClickIn(float(event->position().x() * kTwipsPerPixel), float(event->position().y() * kTwipsPerPixel));
}
void TarsenApi::dragEnterEvent(QDragEnterEvent* event) { event->acceptProposedAction(); }
void TarsenApi::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }
void TarsenApi::dropEvent(QDropEvent* event) {
  emit CameraDropped(event->source(), float(event->position().x() * kTwipsPerPixel),
                     float(event->position().y() * kTwipsPerPixel));
}
void TarsenApi::deliverLater(const QString&) {}
void TarsenApi::handleViewRequest(const QString&, const QString&) {}
void TarsenApi::noteLinkResponse(const QString&) {}

}  // namespace vistrand
