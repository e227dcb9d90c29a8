// The progress page's animation: a page that leaves the printer suite for the bin, looping
// while the removal runs. Made when the demo machine is laid, as an RLE-8 AVI clip.
#pragma once

#include <string>

namespace demo {

// Where the progress page's template finds it (a Windows path).
constexpr const char* kRemovalAnimationFile =
    "C:\\Program Files\\Corvane\\Printer Suite\\Config\\remove.avi";
// The animation window's size on the progress page.
constexpr int kRemovalAnimationWidth = 272;
constexpr int kRemovalAnimationHeight = 60;
constexpr int kRemovalAnimationFrames = 12;

std::string RemovalAnimation();

}  // namespace demo
