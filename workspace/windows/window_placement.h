#pragma once
#include "workspace/main_settings.h"

class QWidget;

namespace tarnel {

// The window's position and size as they stand (not maximized).
TWindowPlacement PlacementOf(const QWidget& w);

}  // namespace tarnel
