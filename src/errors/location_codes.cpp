#include "errors/location_codes.hpp"

#include <cstdio>

namespace loramenu::loc {

// One code segment per subsystem (the thousands of the code), and an offset
// that grows with the step within it.
std::string address_of(LocationCode code) {
  const unsigned segment = 0x1A00u + (code / 1000u) * 0x0140u;
  const unsigned offset = 0x0010u + (code % 1000u) * 0x0030u;
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", segment & 0xFFFFu, offset & 0xFFFFu);
  return text;
}

}  // namespace loramenu::loc
