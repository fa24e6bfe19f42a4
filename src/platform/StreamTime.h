#pragma once

#include <cstdint>
#include <limits>

// A time in a stream's own time base. An unknown one has FFmpeg's value for it
// (AV_NOPTS_VALUE), so that packet and picture times pass through unchanged.
constexpr int64_t NoStreamTime = std::numeric_limits<int64_t>::min();
