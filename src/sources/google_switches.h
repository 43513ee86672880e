// What one Google account takes part in: [Google] of notch.ini, one decimal
// value per account e-mail (1 mail, 2 tasks, 4 calendar, added); an account
// without a value takes part in everything.
#pragma once

struct GoogleSwitches {
  bool mail = true;
  bool tasks = true;
  bool calendar = true;
};
