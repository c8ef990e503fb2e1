// Other ways of naming a day: the ISO 8601 week date, and the tax week and tax
// month of a fiscal year that opens on 6 April. All go through day numbers.
//
// ISO weekdays count 1 = Monday .. 7 = Sunday. Tax week day 1 is the weekday of
// the 6 April that opened the tax year; tax month day 1 is the 6th of a month.
// Tax month 1 opens on 6 April, 10 on 6 January, 12 on 6 March.
#pragma once

#include <cstdint>

// The week date of a valid date from -4713-11-24 (Julian Day 0) on.
// Stops: 201 for earlier dates (a week or weekday out of range); 215 when the
// week-numbering year leaves 16 bits.
void ISOWeekOf(int16_t year, uint8_t month, uint8_t day, int16_t& isoYear, int8_t& week, uint8_t& weekday);

// Day of January (1..7) of the year's first Thursday.
uint8_t FirstThursday(int16_t year);

// The year is taken in historical numbering (no year 0): 0 means year 1 and a
// negative year the astronomical year one above it. Week and weekday out of
// their ranges count on or back from the Thursday of week 1.
int32_t ISOWeekToMJD(int16_t isoYear, uint8_t week, uint8_t weekday);

void TaxWeekOf(int16_t year, uint8_t month, uint8_t day, int16_t& taxYear, int8_t& week, uint8_t& weekDay);
// Week 0 and day 0 count back before 6 April.
int32_t TaxWeekToMJD(int16_t taxYear, uint8_t week, uint8_t day);

void TaxMonthOf(int16_t year, uint8_t month, uint8_t day, int16_t& taxYear, int8_t& taxMonth, uint8_t& monthDay);
// Tax months 0..23 count on from tax month 1, 253..255 back as -3..-1.
// Stops: 201 for tax months 24..252 (and 253 with a day below 6).
int32_t TaxMonthToMJD(int16_t taxYear, uint8_t taxMonth, uint8_t day);

// A date within its year as one number, 32 day slots a month, so that keys
// grow with the date.
constexpr int32_t DaySlotsPerMonth = 32;
constexpr int32_t MonthDayKey(int32_t month, int32_t day) { return month * DaySlotsPerMonth + day; }

// The tax year opens on 6 April: a key below TaxYearStartKey lies before it.
constexpr uint8_t TaxYearStartMonth = 4;
constexpr uint8_t TaxYearStartDay = 6;
constexpr int32_t TaxYearStartKey = MonthDayKey(TaxYearStartMonth, TaxYearStartDay);
static_assert(TaxYearStartKey == 4 * 32 + 6 && TaxYearStartKey == 134);
