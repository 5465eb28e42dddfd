#pragma once

#include <QObject>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vistrand {

class frmDisplayTemplate;

// The one 100 ms tick that serves every display window's response ring. At a
// tick each window with texts waiting gets an even share of the tick's time
// budget (at least one text) and handles its texts in arrival order until they
// are done or its share is spent: one flooding DVR takes its own share, never
// the others'. The rest waits for the next tick, which begins one window
// further on (or with the window the budget ran out before). While
// texts are left over, that next tick comes as soon as the event loop has
// served whatever else waits, not 100 ms later: a backlog is worked off at
// full speed in slices of one budget each.
// One timer for every window keeps an idle process with many DVRs from waking
// up once per window and tick, and a tick looks only at the windows that were
// given texts since (TextsArrived), not at every window: with ten thousand
// DVRs a walk of them all ten times a second was most of an idle process's
// work. Once a summary check (every kSummaryCheckMs) it still looks at each
// window, for its held-back lines and for texts that reached its ring
// without TextsArrived.
class ResponseTick : public QObject {
  Q_OBJECT

 public:
  static constexpr int kIntervalMs = 100;
  static constexpr int kBudgetMs = 20;
  // How often the ticks write the summaries of the DVRs' log lines held back.
  static constexpr int kSummaryCheckMs = 1000;

  explicit ResponseTick(QObject* parent = nullptr);
  ~ResponseTick() override;

  // A window is served from Join until Leave (or its destruction, which leaves).
  void Join(frmDisplayTemplate& window);
  void Leave(frmDisplayTemplate& window);
  bool Serves(const frmDisplayTemplate& window) const;
  std::size_t Windows() const { return windows_.size(); }
  // The window's ring was given texts: the next tick serves it.
  void TextsArrived(frmDisplayTemplate& window);
  // Windows the next tick looks at (texts arrived, or left over by the last tick).
  std::size_t WindowsWithTexts() const { return waiting_.size(); }

  // The timer's handler: one budget for every window.
  void Tick();

 private:
  // The summary check: held-back lines written, texts that reached a ring unannounced taken in.
  void LookAtEveryWindow(qint64 nowMs);
  // The windows of waiting_ that still have texts, in the order of windows_ from its window first.
  std::vector<frmDisplayTemplate*> RoundFrom(std::size_t first);
  void Wait(frmDisplayTemplate& window);

  std::vector<frmDisplayTemplate*> windows_;  // in the order they joined
  std::vector<frmDisplayTemplate*> waiting_;  // those with texts to serve, each once, in no order
  std::uint64_t joined_ = 0;                  // the last place given on Join
  std::size_t next_ = 0;                      // the window the next tick begins with
  qint64 nextSummariesMs_ = 0;
  bool ticking_ = false;  // a tick never runs inside another one
  QTimer timer_;
  QTimer continuation_;  // the next tick at once, while texts are left over
};

// The process's shared tick, made on first use in the process object's ticks.
ResponseTick& SharedResponseTick();
// The shared tick if it was made and still exists, else nullptr.
ResponseTick* ExistingResponseTick();

// A window's place on the shared tick: its TimerParseXml. Started, the window's
// ring is served at every tick; it stays started until stopped.
class ResponseTickEntry {
 public:
  explicit ResponseTickEntry(frmDisplayTemplate& window) : window_(window) {}
  ~ResponseTickEntry() { stop(); }
  ResponseTickEntry(const ResponseTickEntry&) = delete;
  ResponseTickEntry& operator=(const ResponseTickEntry&) = delete;

  void start();
  void stop();
  bool isActive() const { return active_; }
  int interval() const { return ResponseTick::kIntervalMs; }
  // The ring was given texts: served at the next tick while started.
  void TextsArrived();

 private:
  friend class ResponseTick;
  frmDisplayTemplate& window_;
  bool active_ = false;
  bool waiting_ = false;     // in the tick's windows with texts
  std::uint64_t place_ = 0;  // the order it joined the tick in
};

}  // namespace vistrand
