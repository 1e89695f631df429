#pragma once
// SIGTERM (a shutdown or a logout), SIGINT (Ctrl+C in the terminal the program was
// started from) and SIGHUP (that terminal closed) end the window program at once, as
// nothing in it may wait on a question then: the handler only writes a byte to a
// socket, which whatever event loop runs reads. The watch puts the signals' former
// handling back when it goes.
#include <QObject>
#include <csignal>
#include <functional>
#include <iterator>

class QSocketNotifier;

namespace tarnel {

class TTarnelMainForm;

// The signals that end the window program.
inline constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

class TTerminationWatch : public QObject {
 public:
  // on_request runs from the event loop that sees the signal, once for the signals
  // seen together.
  explicit TTerminationWatch(std::function<void()> on_request, QObject* parent = nullptr);
  ~TTerminationWatch() override;
  TTerminationWatch(const TTerminationWatch&) = delete;
  TTerminationWatch& operator=(const TTerminationWatch&) = delete;

 private:
  std::function<void()> on_request_;
  QSocketNotifier* notifier_ = nullptr;
  struct sigaction before_[std::size(kEndSignals)]{};
  bool installed_[std::size(kEndSignals)]{};
};

// Ends the process from the loop turn it is called in, whatever window, question,
// menu or command is open: the frame (the one the program runs, found when null)
// saves as its idle save does and writes its end (Tarnel.ini, the lock), and then
// end_process(0) runs. Nothing is closed or freed on the way, so that no command
// under this turn finds its objects gone; an open measurement view stores what it
// holds first, as its close would, and what other open windows hold unstored is
// dropped, as their Cancel would drop it. The three signals stay blocked from here on.
void EndProgramAtOnce(TTarnelMainForm* frame, void (*end_process)(int));

}  // namespace tarnel
