// Small pictures made to claim more than they hold, for the tests of what
// convert refuses before it decodes and of the memory it takes.
#pragma once

#include <QByteArray>

namespace bootpane::testing {

// A 16 x 16 progressive JPEG whose frame header then claims `side` x `side`;
// with `fullChroma` its three components are sampled 1 x 1 (4:4:4), which
// costs the decoder the most memory for its size.
QByteArray ProgressiveJpegClaiming(int side, bool fullChroma = false);

}  // namespace bootpane::testing
