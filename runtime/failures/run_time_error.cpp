/*
 * Raises a run-time failure as an exception carrying its number and place.
 */
#include "runtime/failures/run_time_error.h"

namespace tolvy {

void raiseRunTimeError(ErrorNumber number, FailurePlace place) {
  throw RunTimeError(number, place);
}

}  // namespace tolvy
