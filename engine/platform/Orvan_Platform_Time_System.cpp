/*
 * Reads the console's calendar clock into s_xTime, which ends up as either a complete, checked
 * date or a default Orvan_Time, never a mixture. A failed read, a field too large for its type or
 * an impossible date leaves the default.
 */
#include "console/os/Console_OS.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Time_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Time_System::Platform_GetCurrentDateAndTime()
{
    s_xTime = Orvan_Time{};
    Console::OS::CalendarTime xNow;
    if (!Console::OS::GetCalendarTime(&xNow))
        return;
    // Checked before the casts below, which would otherwise hide a bad value: an hour of 256 would
    // become 0.
    const auto Fits = [](int i, int iMax) { return i >= 0 && i <= iMax; };
    if (!Fits(xNow.iYear, 0xFFFF) || !Fits(xNow.iMonth, 0xFF) || !Fits(xNow.iDay, 0xFF) || !Fits(xNow.iWeekDay, 0xFF) ||
        !Fits(xNow.iHour, 0xFF) || !Fits(xNow.iMinute, 0xFF) || !Fits(xNow.iSecond, 0xFF))
        return;
    Orvan_Time xRead;
    xRead.uYear = static_cast<u16>(xNow.iYear);
    xRead.uMonth = static_cast<u8>(xNow.iMonth);
    xRead.uDay = static_cast<u8>(xNow.iDay);
    xRead.uDayOfWeek = static_cast<u8>(xNow.iWeekDay);
    xRead.uHour = static_cast<u8>(xNow.iHour);
    xRead.uMinute = static_cast<u8>(xNow.iMinute);
    // A leap second counts as the minute's last.
    xRead.uSecond = static_cast<u8>(xNow.iSecond == 60 ? 59 : xNow.iSecond);
    // Tests the adjusted copy, so 23:59:60 is judged as 23:59:59.
    if (!IsDateAndTime(xRead))
    {
        Console::OS::Report("Time: the clock's date %d-%d-%d %d:%d:%d is no date\n", xNow.iYear, xNow.iMonth, xNow.iDay,
                            xNow.iHour, xNow.iMinute, xNow.iSecond);
        return;
    }
    s_xTime = xRead;
}
