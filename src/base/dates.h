// Calendar arithmetic on plain values (Gregorian calendar), shared by the
// menu bar's calendar and the notch's agenda.
#pragma once

// Weekday of a date by Sakamoto's rule, 0 = Sunday.
int DayOfWeek(int year, int month, int day);
// 28..31; February has 29 in Gregorian leap years.
int DaysInMonth(int year, int month);
