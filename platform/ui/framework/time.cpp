// CTime in the local time zone.
#include "platform/ui/framework/time.h"

// Turns calendar fields into a time_t through mktime, and back into local fields or text through
// localtime_r and strftime.
CTime::CTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 leaves it to mktime to decide whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    t_ = std::mktime(&tm);
}

std::tm CTime::Local() const
{
    std::tm tm {};
    localtime_r(&t_, &tm);
    return tm;
}

CString CTime::Format(LPCSTR format) const
{
    std::tm tm = Local();
    char buf[256];
    std::size_t n = std::strftime(buf, sizeof buf, format ? format : "", &tm);
    return CString(buf, static_cast<int>(n));
}
