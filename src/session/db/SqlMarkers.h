#pragma once

#include <string>

// The statement with each named marker (":NAME") outside quotes and comments turned
// into "?", so values bind in the markers' order of appearance.
std::string PositionalMarkers(const std::string& sql);
