#pragma once
// The calendar date and time of day, as the clock trigger and the save games
// read them.
#include "engine/core/Orvan_Types.h"

struct Orvan_Time
{
    u16 uYear;
    u8 uMonth;
    u8 uDay;
    u8 uDayOfWeek;
    u8 uHour;
    u8 uMinute;
    u8 uSecond;
};

class Orvan_Time_System
{
public:
    // Refreshes the record through the console part and returns it.
    static Orvan_Time* GetCurrentDateAndTime();

    // The console's clock is not read: the record stays all zero.
    static void Platform_GetCurrentDateAndTime();

    static Orvan_Time s_xTime;
};
