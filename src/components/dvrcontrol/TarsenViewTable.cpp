/*
 * Answers the requests that create, move and delete the control's views, and records which of them
 * show a live stream. A request enters through answer(), which picks the handler by its
 * upper-cased name; the handler finds the view by its VIEW element, checks before it changes
 * anything, and gives the answer text. The views sit in one list that the stream setters also
 * write, and the live flag they set is what blocks a deletion.
 */
#include "components/dvrcontrol/TarsenViewTable.h"

#include <cmath>
#include <optional>

#include "dvrprotocol/DvrAnswers.h"
#include "dvrprotocol/DvrVocabulary.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"

namespace vistrand {
namespace {

// A geometry value in pixels: a number within the 16-bit range, rounded to a whole pixel.
std::optional<int> PixelValue(const DvrElements& request, QStringView name) {
  const auto value = NumericValue(DvrElementValue(request, name));
  // The range is checked on the double, because converting a double that does not fit an int is
  // undefined.
  if (!value || *value < -32768.0 || *value > 32767.0) return std::nullopt;
  // Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
  return static_cast<int>(std::nearbyint(*value));
}

// Applies the geometry elements that the request holds; false when one is not a usable number.
bool ApplyGeometry(const DvrElements& request, QRect& rect) {
  // The elements are applied to a copy, so a bad HEIGHT after a good LEFT leaves the caller's
  // rectangle as it was.
  QRect changed = rect;
  const struct {
    QStringView name;
    void (*apply)(QRect&, int);
  } fields[] = {
      {u"LEFT", [](QRect& r, int v) { r.moveLeft(v); }},
      {u"TOP", [](QRect& r, int v) { r.moveTop(v); }},
      {u"WIDTH", [](QRect& r, int v) { r.setWidth(v); }},
      {u"HEIGHT", [](QRect& r, int v) { r.setHeight(v); }},
  };
  // Moving keeps the size and resizing keeps the top left corner. A 100x50 view at 0,0 given
  // LEFT=10 and WIDTH=30 becomes 30x50 at 10,0.
  for (const auto& field : fields) {
    if (!HasDvrElement(request, field.name)) continue;
    const auto value = PixelValue(request, field.name);
    if (!value || ((field.name == u"WIDTH" || field.name == u"HEIGHT") && *value < 0)) return false;
    field.apply(changed, *value);
  }
  rect = changed;
  return true;
}

// The reason goes only to the log; the answer to the requester carries just the failed tag.
void LogRefusedView(const DvrElements& request, const QString& why) {
  LogAlwaysEventFile(QStringLiteral("TarsenAPI, ") + RequestName(request) + QStringLiteral("() ??? ERROR, ") +
                     why + QStringLiteral(", VIEW=") + DvrElementValue(request, u"VIEW") + u';');
}

}  // namespace

// The comparison is exact, so the caller must pass the name in upper case.
bool TarsenViewTable::IsViewRequest(const QString& upperName) {
  return upperName == u"CREATEVIEW" || upperName == u"MOVEVIEW" || upperName == u"DELETEVIEW";
}

// A name that is neither create nor move ends in remove(), so callers must check with
// IsViewRequest() first.
QString TarsenViewTable::answer(const DvrElements& request) {
  const QString name = RequestName(request).toUpper();
  if (name == u"CREATEVIEW") return create(request);
  if (name == u"MOVEVIEW") return move(request);
  return remove(request);
}

QString TarsenViewTable::create(const DvrElements& request) {
  const QString name = DvrElementValue(request, u"VIEW");
  TarsenView* existing = findMutable(name);
  // The limit counts only for new names: with 64 views in the table, an existing one can still be
  // created again.
  if (name.isEmpty() || (!existing && views_.size() >= kMaximumViews)) {
    LogRefusedView(request,
                   name.isEmpty() ? QStringLiteral("no view named") : QStringLiteral("too many views"));
    return DvrAnswerText(request, {u"VIEW"}, dvr_vocabulary::TagFailed);
  }
  // A new view starts as a 0x0 rectangle at 0,0, so elements missing from the request keep those
  // values.
  QRect rect = existing ? existing->rect : QRect();
  if (!ApplyGeometry(request, rect)) {
    LogRefusedView(request, QStringLiteral("geometry is not a number of pixels"));
    return DvrAnswerText(request, {u"VIEW"}, dvr_vocabulary::TagFailed);
  }
  // A view asked for again keeps its stream and takes the new place.
  if (existing) {
    existing->rect = rect;
  } else {
    views_.append({name, rect, 0, false});
  }
  return DvrAnswerText(request, {u"VIEW"}, dvr_vocabulary::TagViewCreated);
}

QString TarsenViewTable::move(const DvrElements& request) {
  TarsenView* view = findMutable(DvrElementValue(request, u"VIEW"));
  if (!view) return DvrAnswerText(request, {u"VIEW"}, dvr_vocabulary::TagViewDoesNotExist);
  // The view's own rectangle can be passed here because a failure leaves it unchanged. A request
  // without geometry elements succeeds and moves nothing.
  if (!ApplyGeometry(request, view->rect)) {
    LogRefusedView(request, QStringLiteral("geometry is not a number of pixels"));
    return DvrAnswerText(request, {u"VIEW"}, dvr_vocabulary::TagFailed);
  }
  return DvrAnswerText(request, {u"VIEW"}, dvr_vocabulary::TagSizePositionChanged);
}

QString TarsenViewTable::remove(const DvrElements& request) {
  const QString name = DvrElementValue(request, u"VIEW");
  TarsenView* view = findMutable(name);
  if (!view) return DvrAnswerText(request, {u"VIEW"}, dvr_vocabulary::TagViewDoesNotExist);
  // The stream has to be ended first, or it would be left without a view to show it.
  if (view->live)
    return DvrAnswerText(request, {u"VIEW"}, dvr_vocabulary::TagEndLiveStreamBeforeDeletingView);
  views_.removeIf([&](const TarsenView& v) { return v.name == name; });
  return DvrAnswerText(request, {u"VIEW"}, dvr_vocabulary::TagViewDeleted);
}

// A name that is not in the table is ignored, here and in setIdle().
void TarsenViewTable::setLive(const QString& name, int channel) {
  if (TarsenView* view = findMutable(name)) {
    view->live = true;
    view->channel = channel;
  }
}

void TarsenViewTable::setIdle(const QString& name) {
  // The channel stays, as it tells the last stream begun and not the present one.
  if (TarsenView* view = findMutable(name)) view->live = false;
}

void TarsenViewTable::setAllIdle() {
  for (auto& view : views_) view.live = false;
}

// Names are compared with case. The pointer leads into the list, so it must not be kept across a
// creation or deletion.
const TarsenView* TarsenViewTable::find(const QString& name) const {
  for (const auto& view : views_) {
    if (view.name == name) return &view;
  }
  return nullptr;
}

TarsenView* TarsenViewTable::findMutable(const QString& name) {
  return const_cast<TarsenView*>(std::as_const(*this).find(name));
}

}  // namespace vistrand
