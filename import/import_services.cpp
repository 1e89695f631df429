/*
 * Holds the shared state of the import services: the process-wide drag source, the MDI height
 * deltas, and a wait that keeps the event loop running while it passes.
 */
#include "import/import_services.h"

#include <chrono>
#include <thread>

#include "plantdb/ui_host.h"

namespace tarnel {

std::vector<std::int32_t> MDIHeightDeltas;

namespace {
TDragSource* g_drag_source = nullptr;
}  // namespace

TDragSource::~TDragSource() {
  // Only clears the pointer when it still names this source, so DragSourceForm never returns a
  // destroyed window and a newer source is left in place.
  if (g_drag_source == this) g_drag_source = nullptr;
}

TDragSource* DragSourceForm() { return g_drag_source; }
void SetDragSourceForm(TDragSource* source) { g_drag_source = source; }

void WaitWithMessages(int milliseconds, bool sleep) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  // The do-while makes at least one pass, so the events are processed once even for a wait of zero
  // or negative milliseconds.
  do {
    if (TUiHost* h = UiHost()) h->ProcessMessages();
    if (sleep) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } while (std::chrono::steady_clock::now() < end);
}

}  // namespace tarnel
