// The notch's sounds. For now silent.
#pragma once
#include <string>

namespace Sounds {
// Categories: 0 Mail, 1 Calendar, 2 Task, 3 Timer, 4 Pomodoro, 5 Shot, 6 Long,
// 7 Video, 8 Logout, 9 Login.
inline void PlayCat(int category, const std::wstring& sourceKey) { (void)category, (void)sourceKey; }
}  // namespace Sounds
