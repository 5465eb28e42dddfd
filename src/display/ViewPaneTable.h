#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "dvrprotocol/UDTTarsenViewPane.h"

namespace vistrand {

class DisplayWindowBase;

// The display window's 17 views of the DVR control: live panes 0 to 15 and
// the playback view 16. Every operation only sends a request through the
// window; the DVR's answers come back later through the update functions.
class ViewPaneTable {
 public:
  static constexpr int kViews = 17;
  static constexpr int kLivePanes = 16;
  static constexpr int kPlaybackView = 16;
  static constexpr std::int16_t kMaxCameras = 16;
  static constexpr std::int16_t kMaxSizeCamera = 15;

  explicit ViewPaneTable(DisplayWindowBase& window);

  // A view by index; an index outside 0 to 16 raises a Failure.
  UDTTarsenViewPane& operator[](int index);
  const UDTTarsenViewPane& operator[](int index) const;

  void SetPaneParameters(std::int16_t iLocalPane, const QString& localIP, const QString& localLogicalName,
                         std::int32_t localPortLiveVideo, const QString& localUserName,
                         const QString& localPassword, std::int16_t localCamera);
  void LiveStream();
  bool LiveStreamB(std::int16_t i);
  bool CreateView(std::int16_t i);
  bool ChangeView(std::int16_t& i);
  bool MoveViewMin(std::int16_t i);
  bool BeginLiveStreamB(std::int16_t i);
  bool BeginLiveStreamC(const QString& view);
  bool EndLiveStream();
  bool EndLiveStreamB(std::int16_t i);
  bool DeleteView();
  bool DeleteViewB(std::int16_t i);

  bool UpdateTarsenViewPaneViewCreated(const QString& sLocalViewName, bool blnStatus);
  bool UpdateTarsenViewPaneLiveStreamStarted(const QString& sLocalViewName, bool blnStatus);
  bool UpdateTarsenViewPaneViewSize(const QString& sLocalViewName, bool blnStatus);
  bool UpdateTarsenViewPaneEndLiveStream(const QString& sLocalViewName);
  bool LiveStreamEndAndClose(const QString& view);

  std::int16_t GetPaneIndex(const QString& sView);
  bool CheckEndLiveStream(std::int16_t tag);
  bool CheckViewDeleted();
  void ShowTarsenViewPane(std::int16_t tag);
  // Whole seconds since midnight, the time part of a move request's handle.
  static QString GetHandleTime();

 private:
  int PanesInUse() const;
  // Index of the first of views 0 to views - 1 with this name (exact comparison), or -1.
  int IndexOfView(const QString& name, int views) const;

  DisplayWindowBase& window_;
  std::array<UDTTarsenViewPane, kViews> views_{};
};

}  // namespace vistrand
