/*
 * Refreshes one shared calendar record through the console part and checks any given record
 * against the calendar; each refresh changes what earlier returned pointers show.
 */
#include "engine/core/Orvan_Time_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Time Orvan_Time_System::s_xTime = {};

Orvan_Time* Orvan_Time_System::GetCurrentDateAndTime()
{
    Platform_GetCurrentDateAndTime();
    return &s_xTime;
}

bool Orvan_Time_System::IsDateAndTime(const Orvan_Time& rx)
{
    // February gets 29 here; the final test then refuses 29 February in common years, so 1900
    // fails and 2000 passes.
    static const u8 s_aucDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (rx.uYear == 0 || rx.uMonth < 1 || rx.uMonth > 12 || rx.uDay < 1 || rx.uDay > s_aucDays[rx.uMonth - 1] ||
        rx.uDayOfWeek > 6 || rx.uHour > 23 || rx.uMinute > 59 || rx.uSecond > 59)
        return false;
    const bool bLeap = (rx.uYear % 4 == 0 && rx.uYear % 100 != 0) || rx.uYear % 400 == 0;
    return rx.uMonth != 2 || rx.uDay != 29 || bLeap;
}
