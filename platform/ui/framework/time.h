// CTime: a local date and time in whole seconds.
#pragma once
#include "platform/ui/framework/text.h"

#include <ctime>

// Holds one time_t and works the calendar fields out of it on demand through Local(), so the
// getters follow the local time zone while the comparisons look only at the raw seconds.
class CTime {
public:
    CTime() = default;
    CTime(std::time_t t) : t_(t) {}
    CTime(int year, int month, int day, int hour, int minute, int second);
    static CTime GetCurrentTime() { return CTime(std::time(nullptr)); }
    std::time_t GetTime() const { return t_; }
    // tm_year counts from 1900 and tm_mon from 0: 2024 is kept as 124, March as 2.
    int GetYear() const { return Local().tm_year + 1900; }
    int GetMonth() const { return Local().tm_mon + 1; }
    int GetDay() const { return Local().tm_mday; }
    int GetHour() const { return Local().tm_hour; }
    int GetMinute() const { return Local().tm_min; }
    int GetSecond() const { return Local().tm_sec; }
    int GetDayOfWeek() const { return Local().tm_wday + 1; } // 1 = Sunday
    // strftime's format ("%c", "%d.%m.%Y", ...) in the local time.
    CString Format(LPCSTR format) const;
    friend bool operator==(CTime a, CTime b) { return a.t_ == b.t_; }
    friend bool operator<(CTime a, CTime b) { return a.t_ < b.t_; }

private:
    std::tm Local() const;
    std::time_t t_ = 0;
};
