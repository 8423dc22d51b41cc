#!/usr/bin/env node
// Generates the lunar calendar table of Account (src/data/lunar_table.cpp) from
// lunar-javascript, and the month-start fixture of the tests
// (tests/data/lunar_months.txt) from date-chinese, a computation of a different
// lineage. Before writing anything every day of the range is converted by both
// and by solarlunar (a third, table-based source); any disagreement aborts.
//
// Usage: npm ci && node generate.js

'use strict';

const fs = require('fs');
const path = require('path');
const { LunarYear, Solar } = require('lunar-javascript');
const { CalendarChinese } = require('date-chinese');
const { julian } = require('astronomia');
const solarlunar = require('solarlunar').default;

const FIRST_YEAR = 1990;
const LAST_YEAR = 2050;
const ROOT = path.resolve(__dirname, '..', '..');
const TABLE_OUT = path.join(ROOT, 'src', 'app', 'lunar_table.cpp');
const FIXTURE_OUT = path.join(ROOT, 'tests', 'app', 'lunar_months.txt');

const pad = (n, w = 2) => String(n).padStart(w, '0');
const iso = (y, m, d) => `${y}-${pad(m)}-${pad(d, 2)}`;
const DAY_MS = 86400000;
const utcDays = (y, m, d) => Date.UTC(y, m - 1, d) / DAY_MS;
const fromUtcDays = (n) => {
  const t = new Date(n * DAY_MS);
  return [t.getUTCFullYear(), t.getUTCMonth() + 1, t.getUTCDate()];
};

function fail(msg) {
  console.error('generate.js: ' + msg);
  process.exit(1);
}

// --- Primary source: lunar-javascript, one entry per lunar year -------------
const years = [];
for (let y = FIRST_YEAR; y <= LAST_YEAR; ++y) {
  const months = LunarYear.fromYear(y).getMonthsInYear();
  const first = Solar.fromJulianDay(months[0].getFirstJulianDay());
  if (months[0].getMonth() !== 1)
    fail(`lunar year ${y} does not start with month 1`);
  let leap = 0;
  let longMask = 0;
  months.forEach((m, i) => {
    if (m.isLeap()) leap = -m.getMonth();
    const len = m.getDayCount();
    if (len !== 29 && len !== 30) fail(`lunar ${y} month ${m.getMonth()} has ${len} days`);
    if (len === 30) longMask |= 1 << i;
  });
  if (months.length !== (leap ? 13 : 12)) fail(`lunar year ${y} has ${months.length} months`);
  years.push({
    year: y,
    start: [first.getYear(), first.getMonth(), first.getDay()],
    leap,
    longMask,
    months: months.map((m) => ({ month: Math.abs(m.getMonth()), leap: m.isLeap(), days: m.getDayCount() })),
  });
}

// Expand the table to days and check that consecutive years join up.
const primary = new Map(); // utc day number -> "year month leap day"
let rangeStart = utcDays(...years[0].start);
let rangeEnd = rangeStart; // exclusive
for (const y of years) {
  if (utcDays(...y.start) !== rangeEnd) fail(`lunar year ${y.year} does not follow its predecessor`);
  for (const m of y.months)
    for (let d = 1; d <= m.days; ++d) primary.set(rangeEnd++, `${y.year} ${m.month} ${m.leap ? 1 : 0} ${d}`);
}

// --- Second source: new moons and major solar terms computed by date-chinese
// (astronomia: Meeus' lunar phases, VSOP87 solar longitude), with the month
// rules of the official calendar applied here, in China Standard Time:
//  - the day of the new moon is day 1 of a month;
//  - the month holding the winter solstice is month 11;
//  - when 13 months lie from one month 11 to the next, the first of them without
//    a major solar term is a leap month and repeats the number before it.
// date-chinese's own conversion skips the 13-month condition and so gets the
// leap month of 2033 wrong; only its astronomy is used.
const cc = new CalendarChinese();
const jdeToYmd = (jde) => {
  const g = new julian.CalendarGregorian().fromJDE(jde + 0.5); // jde is midnight CST
  return [g.year, g.month, Math.trunc(g.day)];
};
const starts = []; // [utc day number of day 1, solar longitude (deg) at its midnight]
{
  let nm = cc.nextNewMoon(new julian.CalendarGregorian(FIRST_YEAR - 1, 10, 1).toJDE());
  let lastLon = -Infinity;
  while (utcDays(...jdeToYmd(nm)) < utcDays(LAST_YEAR + 2, 2, 1)) {
    let lon = cc.inMajorSolarTerm(nm).lon;
    while (lon < lastLon) lon += 360; // unwrapped, increasing
    starts.push([utcDays(...jdeToYmd(nm)), lon]);
    lastLon = lon;
    nm = cc.nextNewMoon(cc.midnight(nm + 14.765));
  }
}
for (let i = 1; i < starts.length; ++i) {
  const len = starts[i][0] - starts[i - 1][0];
  if (len !== 29 && len !== 30) fail(`date-chinese: month of ${len} days at ${iso(...fromUtcDays(starts[i - 1][0]))}`);
}
// Major solar terms lie at multiples of 30 deg; the winter solstice at 270.
const termIndex = (lon, offset) => Math.floor((lon - offset) / 30);
const hasMajorTerm = (i) => termIndex(starts[i + 1][1], 0) > termIndex(starts[i][1], 0);
const hasSolstice = (i) => Math.floor((starts[i + 1][1] - 270) / 360) > Math.floor((starts[i][1] - 270) / 360);
const solsticeMonths = [];
for (let i = 0; i + 1 < starts.length; ++i) if (hasSolstice(i)) solsticeMonths.push(i);
const numbered = []; // {start, month, leap}
for (let k = 0; k + 1 < solsticeMonths.length; ++k) {
  const from = solsticeMonths[k], to = solsticeMonths[k + 1];
  let leapAt = -1;
  if (to - from === 13) {
    for (let i = from; i < to && leapAt < 0; ++i) if (!hasMajorTerm(i)) leapAt = i;
    if (leapAt < 0) fail('date-chinese: 13 months without a month lacking a major term');
  } else if (to - from !== 12) {
    fail(`date-chinese: ${to - from} months between winter solstices`);
  }
  let month = 11;
  for (let i = from; i < to; ++i) {
    const leap = i === leapAt;
    if (i !== from && !leap) month = month % 12 + 1;
    numbered.push({ start: starts[i][0], next: starts[i + 1][0], month, leap });
  }
}
const secondary = new Map();
const secondaryMonths = []; // {start, year, month, leap}
{
  let year = null;
  for (const m of numbered) {
    if (m.month === 1 && !m.leap) year = fromUtcDays(m.start)[0];
    if (year === null || year < FIRST_YEAR) continue;
    secondaryMonths.push({ start: m.start, year, month: m.month, leap: m.leap });
    if (year > LAST_YEAR) break;
    for (let n = m.start; n < m.next; ++n) secondary.set(n, `${year} ${m.month} ${m.leap ? 1 : 0} ${n - m.start + 1}`);
  }
}
for (let n = rangeStart; n < rangeEnd; ++n)
  if (!secondary.has(n)) fail(`date-chinese: no date for ${iso(...fromUtcDays(n))}`);
if (secondary.size !== rangeEnd - rangeStart) fail('date-chinese: the range differs from the table');

// --- Third source: solarlunar (the common 1900-2100 year-word table) --------
const third = new Map();
for (let n = rangeStart; n < rangeEnd; ++n) {
  const r = solarlunar.solar2lunar(...fromUtcDays(n));
  third.set(n, `${r.lYear} ${r.lMonth} ${r.isLeap ? 1 : 0} ${r.lDay}`);
}

let mismatches = 0;
for (let n = rangeStart; n < rangeEnd; ++n) {
  const a = primary.get(n), b = secondary.get(n), c = third.get(n);
  if (a !== b || a !== c) {
    if (++mismatches <= 20)
      console.error(`${iso(...fromUtcDays(n))}: lunar-javascript ${a} | date-chinese ${b} | solarlunar ${c}`);
  }
}
if (mismatches) fail(`${mismatches} days disagree between the sources`);

// Whatever the sources say, the range must end where lunar year 2051 begins.
const dayCount = rangeEnd - rangeStart;
const [ey, em, ed] = fromUtcDays(rangeEnd - 1);
console.log(`range ${iso(...years[0].start)} .. ${iso(ey, em, ed)}, ${dayCount} days, ` +
  `${[...primary.values()].filter((v) => v.endsWith(' 1')).length} months, all sources agree`);

// --- src/data/lunar_table.cpp ------------------------------------------------
const hex4 = (n) => '0x' + n.toString(16).toUpperCase().padStart(4, '0');
let cpp = '';
cpp += '// Generated by tools/lunar/generate.js from the npm package lunar-javascript;\n';
cpp += '// do not edit by hand. Every day was cross-checked against date-chinese and\n';
cpp += '// solarlunar before writing. See tools/lunar/README.md to regenerate.\n\n';
cpp += '#include "data/lunar_table.h"\n\n';
cpp += 'namespace lunar {\n\n';
cpp += '// year, Gregorian month and day of the first day of month 1, leap month\n';
cpp += '// (0 = none), 30-day months (bit i = i-th month of the year, leap included).\n';
cpp += `const std::array<YearInfo, kYearCount> kYears = {{\n`;
for (const y of years)
  cpp += `    {${y.year}, ${y.start[1]}, ${pad(y.start[2]).replace(/^0/, ' ')}, ${pad(y.leap).replace(/^0/, ' ')}, ${hex4(y.longMask)}},\n`;
cpp += '}};\n\n';
cpp += '} // namespace lunar\n';
fs.writeFileSync(TABLE_OUT, cpp);

// --- tests/data/lunar_months.txt ---------------------------------------------
let fx = '';
fx += '# Lunar month starts 1990-2050 from the npm package date-chinese (an astronomical\n';
fx += '# computation, independent of the table in src/data/lunar_table.cpp).\n';
fx += '# Written by tools/lunar/generate.js. Columns: Gregorian date of day 1, lunar year,\n';
fx += '# month, leap flag. The last line is the first month after the range.\n';
for (const m of secondaryMonths) fx += `${iso(...fromUtcDays(m.start))} ${m.year} ${m.month} ${m.leap ? 1 : 0}\n`;
if (secondaryMonths[secondaryMonths.length - 1].start !== rangeEnd) fail('the fixture does not end where the table ends');
fs.writeFileSync(FIXTURE_OUT, fx);

console.log(`wrote ${path.relative(ROOT, TABLE_OUT)} and ${path.relative(ROOT, FIXTURE_OUT)}`);
