#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>

#include "components/dvrcontrol/TarsenView.h"
#include "dvrprotocol/DvrElement.h"

namespace vistrand {

class TarsenLink;
class TarsenViewTable;

// The DVR control placed on every display window. It takes request texts and
// answers them through the Response signal, always later from the event loop.
// View requests are its own business and are answered by the control itself;
// every other request travels to the DVR over a TCP link that Connect opens.
// The link is described in docs/dvr-protocol.md.
class TarsenApi : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTwipsPerPixel = 15;
  static constexpr int kDefaultResponseTimeoutMs = 5000;
  static constexpr int kDefaultKeepAlivePeriodMs = 10000;  // the DVR's own keep-alive interval
  static constexpr qsizetype kDefaultMaximumLineBytes = 64 * 1024;

  explicit TarsenApi(QWidget* parent = nullptr);
  ~TarsenApi() override;

  // Takes one complete request text and returns at once; the answer comes
  // later as a Response. A text holding CR or LF is refused, logged and never sent.
  void Request(const QString& text);
  // Ends the DVR link at once (TarsenLink::Drop).
  void DropLink(const QString& reason);

  // Geometry in twips (15 to the pixel), as the window places the control.
  float Left() const;
  float Top() const;
  float Width() const;
  float Height() const;
  void setLeft(float twips);
  void setTop(float twips);
  void setWidth(float twips);
  void setHeight(float twips);

  // Settings. Time-out for an answer of the DVR; the DVR's keep-alive
  // period (a logged-in link silent for three of them is probed); the
  // longest line accepted from the DVR.
  void setResponseTimeoutMs(int milliseconds);
  int responseTimeoutMs() const;
  void setKeepAlivePeriodMs(int milliseconds);
  int keepAlivePeriodMs() const;
  void setMaximumLineBytes(qsizetype bytes);

  // Timer handlers, public so that tests drive them without waiting.
  // onResponseTimeout settles every request whose answer is overdue by the
  // monotonic clock; onSilenceCheck probes a logged-in link that has been
  // silent for too long.
  void onResponseTimeout();
  void onSilenceCheck();
  // Writes the summaries due of the link's lines held back (a DVR's repeated faults).
  void WriteHeldBackLines();
  void WriteAllHeldBackLines();
  // Paused, the link takes nothing more from the DVR until it is resumed (the window's ring is full enough).
  void SetIntakePaused(bool paused);
  bool IntakePaused() const;

  // State, for tests and painting.
  bool linkOpen() const;     // a TCP link to a DVR is up
  bool linkProbing() const;  // a probe of a silent link waits for its answer
  const QList<TarsenView>& views() const;
  const TarsenView* view(const QString& name) const;

 signals:
  // The answer's text, with its elements when the link read them (a view
  // answer of the control's own comes without: the window reads it).
  void Response(const QString& text, const DvrElements& elements);
  void ClickIn(float x, float y);  // twips inside the control
  void CameraDropped(QObject* source, float x, float y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void deliverLater(const QString& text);
  void onLinkResponse(const QString& text, const DvrElements& elements);

  std::unique_ptr<TarsenViewTable> views_;
  std::unique_ptr<TarsenLink> link_;
};

}  // namespace vistrand
