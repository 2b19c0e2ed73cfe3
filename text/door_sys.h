#pragma once

// The DOOR.SYS lines the run reads or rewrites, counted from 1 as the boards count them. The
// door reads the caller from them; the launcher checks and mends them before the door starts.

namespace tolvy::text::door_sys {

inline constexpr int kNameLine = 10;
inline constexpr int kCallsLine = 16;
inline constexpr int kUserNumberLine = 26;
inline constexpr int kMessagesLine = 52;

}  // namespace tolvy::text::door_sys
