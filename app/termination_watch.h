#pragma once
// A SIGTERM, as a shutdown or a logout sends it, ends the program as its own exit does,
// without asking: the handler only writes a byte to a socket, which the event loop
// reads. The watch puts the signal's former handling back when it goes.
#include <QObject>
#include <csignal>
#include <functional>

class QSocketNotifier;

namespace tarnel {

class TTarnelMainForm;

class TTerminationWatch : public QObject {
 public:
  // on_request runs from the event loop, once per signal.
  explicit TTerminationWatch(std::function<void()> on_request, QObject* parent = nullptr);
  ~TTerminationWatch() override;
  TTerminationWatch(const TTerminationWatch&) = delete;
  TTerminationWatch& operator=(const TTerminationWatch&) = delete;

 private:
  std::function<void()> on_request_;
  QSocketNotifier* notifier_ = nullptr;
  struct sigaction before_ {};
  bool installed_ = false;
};

// Closes the open modal windows (as their Cancel does) and then the frame through its
// close without questions, once the program's main loop runs it again; a request
// during the start waits for the frame. The tries wait on timers of the context.
void EndProgramWithoutAsking(QObject* context, const std::function<TTarnelMainForm*()>& frame);

}  // namespace tarnel
