#pragma once

#include <QString>
#include <cstdint>

#include "dvrprotocol/DvrElement.h"
#include "dvrprotocol/UDTTarsenViewPane.h"

namespace vistrand {

// One DVR request: a flat run of "<NAME>value</NAME>" elements, REQUEST first,
// with nothing between them and nothing escaped. The named builders give the
// whole vocabulary in its element order.
class DvrRequest {
 public:
  explicit DvrRequest(const QString& requestName);
  DvrRequest& Add(const QString& name, const QString& value);

  QString Text() const;
  const DvrElements& Elements() const { return elements_; }
  // The first element whose value would break or add elements ("<", ">", CR or LF), or nullptr.
  const DvrElement* UnsafeElement() const;

  static DvrRequest Connect(const UDTTarsenViewPane& pane);
  static DvrRequest Close(const QString& sConnectedVS);
  static DvrRequest CreateView(const UDTTarsenViewPane& pane);
  static DvrRequest MoveView(const UDTTarsenViewPane& pane, const QString& handleTime);
  static DvrRequest MoveViewMin(const UDTTarsenViewPane& pane, const QString& handleTime);
  static DvrRequest BeginLiveStream(const UDTTarsenViewPane& pane, const QString& sLogicalName);
  static DvrRequest EndLiveStream(const UDTTarsenViewPane& pane, const QString& sConnectedVS);
  static DvrRequest DeleteView(const UDTTarsenViewPane& pane);
  static DvrRequest SearchTerminate(const QString& sConnectedVS, const UDTTarsenViewPane& playback);
  static DvrRequest TriggerStart(const QString& sConnectedVS, std::int16_t channel);
  static DvrRequest TriggerStop(const QString& sConnectedVS, const QString& sAlarmChannel);
  static DvrRequest EventPolling(const QString& sConnectedVS, bool enable);

  // Value forms: twips / 15 with its fraction (up to 15 significant digits),
  // and the same quotient rounded to a whole number, halves to even.
  static QString TwipsAsPixels(std::int16_t twips);
  static QString TwipsAsWholePixels(std::int16_t twips);

 private:
  DvrElements elements_;
};

}  // namespace vistrand
