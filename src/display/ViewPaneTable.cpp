#include "display/ViewPaneTable.h"

#include "display/DisplayWindowBase.h"
#include "foundation/FailureTrap.h"

namespace vistrand {

ViewPaneTable::ViewPaneTable(DisplayWindowBase& window) : window_(window) {}

UDTTarsenViewPane& ViewPaneTable::operator[](int index) {
  if (index < 0 || index >= kViews) Raise(QStringLiteral("Subscript out of range"));
  return views_[static_cast<std::size_t>(index)];
}
const UDTTarsenViewPane& ViewPaneTable::operator[](int index) const {
  if (index < 0 || index >= kViews) Raise(QStringLiteral("Subscript out of range"));
  return views_[static_cast<std::size_t>(index)];
}

void ViewPaneTable::SetPaneParameters(std::int16_t, const QString&, const QString&, std::int32_t,
                                      const QString&, const QString&, std::int16_t) {}
void ViewPaneTable::LiveStream() {}
bool ViewPaneTable::LiveStreamB(std::int16_t) { return false; }
bool ViewPaneTable::CreateView(std::int16_t) { return false; }
bool ViewPaneTable::ChangeView(std::int16_t&) { return false; }
bool ViewPaneTable::MoveViewMin(std::int16_t) { return false; }
bool ViewPaneTable::BeginLiveStreamB(std::int16_t) { return false; }
bool ViewPaneTable::BeginLiveStreamC(const QString&) { return false; }
bool ViewPaneTable::EndLiveStream() { return false; }
bool ViewPaneTable::EndLiveStreamB(std::int16_t) { return false; }
bool ViewPaneTable::DeleteView() { return false; }
bool ViewPaneTable::DeleteViewB(std::int16_t) { return false; }
bool ViewPaneTable::UpdateTarsenViewPaneViewCreated(const QString&, bool) { return false; }
bool ViewPaneTable::UpdateTarsenViewPaneLiveStreamStarted(const QString&, bool) { return false; }
bool ViewPaneTable::UpdateTarsenViewPaneViewSize(const QString&, bool) { return false; }
bool ViewPaneTable::UpdateTarsenViewPaneEndLiveStream(const QString&) { return false; }
bool ViewPaneTable::LiveStreamEndAndClose(const QString&) { return false; }
std::int16_t ViewPaneTable::GetPaneIndex(const QString&) { return 0; }
bool ViewPaneTable::CheckEndLiveStream(std::int16_t) { return false; }
bool ViewPaneTable::CheckViewDeleted() { return false; }
void ViewPaneTable::ShowTarsenViewPane(std::int16_t) {}
QString ViewPaneTable::GetHandleTime() { return {}; }
QString ViewPaneTable::Procedure(const char*) const { return {}; }
int ViewPaneTable::PanesInUse() const { return 0; }

}  // namespace vistrand
