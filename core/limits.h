#pragma once

// How much outside input the program takes in at most. Everything read from outside (a web
// body, before and after decompression, a file, the text made from them) is held to this bound
// and refused with a message when it goes beyond, so that hostile input cannot exhaust memory.

#include <cstdint>

namespace zelvo {

/// 256 MiB: the most bytes read from a web body or a file, and the most UTF-16 units of a text
/// that a loader gives (a file under the bound never decodes to more units than it has bytes).
inline constexpr std::int64_t MAX_INPUT_BYTES = std::int64_t(256) * 1024 * 1024;

/// The bound in words, for messages.
inline constexpr char MAX_INPUT_WORDS[] = "256 MiB";

} // namespace zelvo
