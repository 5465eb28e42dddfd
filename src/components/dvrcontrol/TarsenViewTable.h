#pragma once

#include <QList>
#include <QString>

#include "components/dvrcontrol/TarsenView.h"
#include "dvrprotocol/DvrElement.h"

namespace vistrand {

// The control's views. It answers the view requests (CreateView, MoveView,
// DeleteView) itself and follows the live streams that the DVR confirms.
class TarsenViewTable {
 public:
  // More views than any window uses; a request for another one fails.
  static constexpr qsizetype kMaximumViews = 64;

  static bool IsViewRequest(const QString& upperName);

  // Carries out one view request and gives its answer text.
  QString answer(const DvrElements& request);

  void setLive(const QString& name, int channel);
  void setIdle(const QString& name);
  void setAllIdle();

  const QList<TarsenView>& views() const { return views_; }
  const TarsenView* find(const QString& name) const;

 private:
  TarsenView* findMutable(const QString& name);
  QString create(const DvrElements& request);
  QString move(const DvrElements& request);
  QString remove(const DvrElements& request);

  QList<TarsenView> views_;
};

}  // namespace vistrand
