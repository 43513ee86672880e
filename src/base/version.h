// The version every role writes in its start line.
#pragma once

constexpr const wchar_t* kVersionText = L"1.0.2612.010";
