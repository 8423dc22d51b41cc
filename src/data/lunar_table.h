#pragma once
// Built-in Chinese lunar calendar for lunar years 1990 to 2050. The table
// itself is generated (tools/lunar/generate.js) into lunar_table.cpp.

#include <array>
#include <cstdint>

namespace lunar {

constexpr int kFirstYear = 1990;
constexpr int kYearCount = 61;

struct YearInfo {
    std::uint16_t year;        // lunar year, named after the Gregorian year it starts in
    std::uint8_t startMonth;   // Gregorian month and day of 一月初一
    std::uint8_t startDay;
    std::uint8_t leapMonth;    // the leap month follows this month; 0 = none
    std::uint16_t longMonths;  // bit i set: the i-th month of the year (leap included) has 30 days, else 29
};

extern const std::array<YearInfo, kYearCount> kYears;

} // namespace lunar
