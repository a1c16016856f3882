// Sizes between Qt's type and the core's (core/pixels/placement.h).
#pragma once

#include <QSize>

#include "core/pixels/placement.h"

namespace bootpane {

inline QSize ToQSize(Size size) { return {size.width, size.height}; }
inline Size FromQSize(QSize size) { return {size.width(), size.height()}; }

}  // namespace bootpane
