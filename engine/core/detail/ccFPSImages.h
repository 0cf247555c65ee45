// The statistics digit image built into the program (see ccFPSImages.cpp).
#pragma once

namespace engine::detail {

extern const unsigned char kFPSImagesPNG[];
extern const unsigned int kFPSImagesPNGLength;

}  // namespace engine::detail
