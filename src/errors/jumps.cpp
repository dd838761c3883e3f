/*
 * Leaves the running step by throwing, so callers check no result.
 */
#include "errors/jumps.hpp"

namespace loramenu {

void raise_failure(ErrorNumber number) { throw Failure{number}; }

}  // namespace loramenu
