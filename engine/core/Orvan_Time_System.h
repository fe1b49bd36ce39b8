#pragma once
// The calendar date and time of day, as the clock trigger and the save games
// read them.
#include "engine/core/Orvan_Types.h"

struct Orvan_Time
{
    u16 uYear;
    u8 uMonth;     // 1 to 12
    u8 uDay;       // 1 to 31
    u8 uDayOfWeek; // 0 Sunday to 6
    u8 uHour;
    u8 uMinute;
    u8 uSecond;
};

class Orvan_Time_System
{
public:
    // Refreshes the record through the console part and returns it.
    static Orvan_Time* GetCurrentDateAndTime();

    // True when the record is a day of the calendar (year 1 or later) and a
    // time of day; the day of the week is not compared with the date.
    static bool IsDateAndTime(const Orvan_Time& rxTime);

    // Reads the console's clock; a clock that gives no date leaves the record
    // all zero.
    static void Platform_GetCurrentDateAndTime();

    static Orvan_Time s_xTime;
};
