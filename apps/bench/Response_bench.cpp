#include <benchmark/benchmark.h>

#include <QStringList>

#include "components/dvrcontrol/TarsenApi.h"
#include "dvr/DisplayWindowParent.h"
#include "dvr/ResponseParser.h"
#include "dvr/frmDisplayTemplate.h"

namespace vistrand {
namespace {

// A server object that takes the window's notifications and does nothing with them.
class QuietParent : public DisplayWindowParent {
 public:
  bool Connected() override { return connected; }
  void SetConnected(bool value) override { connected = value; }
  void CallBackForm(std::int32_t, const QString&, const QString&) override {}
  void IDVR_DVRSendEvent() override {}
  bool connected = false;
};

// A loaded server-mode window whose DVR control never gets a Connect.
std::shared_ptr<frmDisplayTemplate> QuietWindow() {
  auto window = frmDisplayTemplate::Create();
  window->ID = QStringLiteral("2-3-900");
  window->blnVistrand = true;
  window->TotalPanes = 1;
  window->sLogicalName = QStringLiteral("DVR1");
  window->sConnectedVS = window->sLogicalName;
  window->DVRPortLive = QStringLiteral("5000");
  window->oParent = std::make_shared<QuietParent>();
  window->DvrIpLast = window->DVRIP;
  window->Load();
  window->TimerParseXml.stop();
  QObject::disconnect(window->TarsenAPI1, &TarsenApi::Response, window.get(), nullptr);
  for (int i = 0; i < 16; ++i)
    window->TarsenViewPaneCurrent[i].ViewName = QStringLiteral("DVR1-VIEW-") + QString::number(i);
  return window;
}

// What a busy DVR sends most, answers that change state without sending a
// request of their own: view confirmations, stream starts and ends, poll answers.
const QStringList& Texts() {
  static const QStringList texts = {
      QStringLiteral(
          "<RESPONSE>MoveView</RESPONSE><VIEW>DVR1-VIEW-3</VIEW><MESSAGE>SIZE/POSITION CHANGED</MESSAGE>"),
      QStringLiteral(
          "<RESPONSE>BeginLiveStream</RESPONSE><VIEW>DVR1-VIEW-5</VIEW><VS>DVR1</VS><CHANNEL>6</CHANNEL>"
          "<MESSAGE>LIVE STREAM STARTED</MESSAGE>"),
      QStringLiteral("<RESPONSE>EventPolling</RESPONSE><VS>DVR1</VS><COMMAND>Enable</"
                     "COMMAND><MESSAGE>SUCCEEDED</MESSAGE>"),
      QStringLiteral(
          "<RESPONSE>EndLiveStream</RESPONSE><VIEW>DVR1-VIEW-5</VIEW><VS>DVR1</VS><CHANNEL>6</CHANNEL>"
          "<MESSAGE>LIVE STREAM ENDED</MESSAGE>"),
  };
  return texts;
}

// Texts parsed and dispatched per second, the parser and dispatcher alone.
void BM_ParseAndDispatch(benchmark::State& state) {
  auto window = QuietWindow();
  ResponseParser parser;
  const QStringList& texts = Texts();
  qsizetype k = 0;
  for (auto _ : state) {
    const QString& text = texts[k++ % texts.size()];
    ResponseElements sResult;
    std::int16_t option = 1;
    if (parser.ParseResponse(text, sResult, option))
      benchmark::DoNotOptimize(window->ProcessResponse(sResult, text));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseAndDispatch);

// The Response event path per text: the keep-alive test, the relay to the
// parent and the ring intake (each text is taken out again so the ring stays small).
void BM_ResponseEventPath(benchmark::State& state) {
  auto window = QuietWindow();
  const QStringList& texts = Texts();
  qsizetype k = 0;
  for (auto _ : state) {
    window->TarsenAPI1_Response(texts[k++ % texts.size()]);
    window->ResponseQueue.Drop();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ResponseEventPath);

}  // namespace
}  // namespace vistrand
