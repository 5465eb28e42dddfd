#pragma once

#include <QtGlobal>
#include <functional>

namespace vistrand {

// The one backoff every retry loop of the service uses (a lost DVR link, a
// refused log-in, a failed alarm-row delivery): the first wait is initialMs,
// each further one twice the one before, at most maximumMs. Each wait is
// shortened by a random part of up to `jitter` of itself, so that the DVRs of
// a restarted site, all lost at the same instant, do not retry in lockstep;
// the first retry therefore never comes later than initialMs.
class Backoff {
 public:
  struct Settings {
    int initialMs = 1000;
    int maximumMs = 60 * 1000;
    double jitter = 0.25;  // 0 for exact waits, at most 1
  };

  // A number in [0, 1) per call; tests pass a fixed one.
  using RandomSource = std::function<double()>;

  Backoff();
  explicit Backoff(Settings settings, RandomSource random = {});

  // The wait before the next attempt; each call moves the backoff on.
  int nextDelayMs();
  // The attempt succeeded: the next wait is initialMs again.
  void reset();

  // The wait nextDelayMs() starts from before jitter.
  int baseDelayMs() const { return baseMs_; }
  // The wait before jitter after attempts waits since a reset (0: initialMs),
  // for a caller that counts its attempts itself (one count per peer).
  static int BaseDelayAfter(const Settings& settings, int attempts);
  // Waits handed out since the last reset.
  int attempts() const { return attempts_; }
  const Settings& settings() const { return settings_; }
  void setSettings(Settings settings);

 private:
  Settings settings_;
  RandomSource random_;
  int baseMs_;
  int attempts_ = 0;
};

}  // namespace vistrand
