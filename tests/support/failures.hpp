// The error number a call raises, for tests of operations that fail.
#pragma once

#include <functional>

#include "errors/jumps.hpp"

namespace loramenu::testing {

// The number the call raises, or 0 when it raises nothing.
inline ErrorNumber failure_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const Failure& f) {
    return f.number;
  }
  return 0;
}

}  // namespace loramenu::testing
