// The hover hint.
#pragma once

void DestroyTip();
