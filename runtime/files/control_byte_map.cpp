/*
 * Answers mapControlBytes with the portable map, eight bytes at a time.
 */
#include "runtime/files/control_byte_map.h"

namespace tolvy {

ControlByteMap mapControlBytes(const std::array<char, kRecordSize>& record) {
  return mapControlBytesWordwise(record);
}

}  // namespace tolvy
