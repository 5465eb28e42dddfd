#include "dvr/frmDisplayTemplate.h"

#include <QCoreApplication>
#include <QPlainTextEdit>

namespace vistrand {

std::shared_ptr<frmDisplayTemplate> frmDisplayTemplate::Create() {
  return std::shared_ptr<frmDisplayTemplate>(new frmDisplayTemplate(), [](frmDisplayTemplate* window) {
    if (QCoreApplication::instance()) {
      window->deleteLater();
    } else {
      delete window;
    }
  });
}

frmDisplayTemplate::frmDisplayTemplate() : QWidget(nullptr) {
  txtStatus = new QPlainTextEdit(this);
  TimerParseXml.setInterval(100);
}

frmDisplayTemplate::~frmDisplayTemplate() = default;

void frmDisplayTemplate::Load() {
  if (loaded_) return;
  loaded_ = true;
  Form_Load();
}
bool frmDisplayTemplate::Unload() { return false; }
void frmDisplayTemplate::ShowForm() {
  Load();
  show();
}
void frmDisplayTemplate::HideForm() {
  Load();
  hide();
}
void frmDisplayTemplate::SetCaption(const QString& caption) {
  setWindowTitle(caption);
  Load();
}

void frmDisplayTemplate::Form_Load() {}
void frmDisplayTemplate::MakeConnection() {}
bool frmDisplayTemplate::ConnectLive(std::int16_t, bool) { return false; }
void frmDisplayTemplate::DataStream(const DvrRequest&) {}
bool frmDisplayTemplate::ConnectionClose() { return false; }
void frmDisplayTemplate::DeviceFormClose() {}
void frmDisplayTemplate::DeviceFormCloseStep2() {}
void frmDisplayTemplate::DeviceFormCloseStep3() {}
void frmDisplayTemplate::DeviceFormCloseStep4() {}
void frmDisplayTemplate::ConnectionFailedReset(const QString&, const QString&, bool) {}
void frmDisplayTemplate::EventPollingEnable() {}
void frmDisplayTemplate::EventPollingDisable() {}
void frmDisplayTemplate::ResetParameters() {}
void frmDisplayTemplate::Form_Unload(std::int16_t&) {}
void frmDisplayTemplate::Form_Terminate() {}
void frmDisplayTemplate::mnuExit_Click() {}
void frmDisplayTemplate::ReConnect(std::int16_t) {}
bool frmDisplayTemplate::DisConnectedOnly() { return true; }
void frmDisplayTemplate::GetCurrentStatus() {}
void frmDisplayTemplate::TarsenAPI1_Response(const QString&) {}
void frmDisplayTemplate::QueueUDTResponseData(const QString&) {}
void frmDisplayTemplate::TimerParseXml_Timer() {}
bool frmDisplayTemplate::ProcessResponse(const ResponseElements&, const QString&) { return true; }
void frmDisplayTemplate::LogCaseElseMessage(const QString&, const QString&, const QString&, const QString&,
                                            const QString&, const QString&) {}
QString frmDisplayTemplate::MaskedRequestData() const { return sRequestData; }

}  // namespace vistrand
