// The monthly journal's own texts, byte for byte.
export const journalTexts = {
  title: 'Quarnell Journal',
  activity: 'Activity',
  previous: 'Previous month',
  next: 'Next month',
  currentMonth: 'Go to current month',
  timePlayed: 'Time played',
  sessions: 'Sessions',
  activeDays: 'Active days',
  gamesAdded: 'Games added',
  weekdays: ['M', 'T', 'W', 'T', 'F', 'S', 'S'],
  dailyPlaytime: 'Daily playtime',
  wholeMonth: 'Whole month',
  mostPlayed: 'Most played',
  noSessions: 'No tracked sessions ',
  onThisDay: 'on this day.',
  thisMonth: 'this month.',
  addedToLibrary: 'Added to your library',
  sixMonths: 'Six months',
  monthComparison: 'Month comparison',
  noPrior: 'No prior playtime recorded',
  same: 'Same time played',
  more: ' more',
  less: ' less',
  priorThrough: (day, time) => `Previous month through day ${day} · ${time}`,
  prior: (time) => `Previous month · ${time}`,
  records: 'Personal records',
  noSessionsYet: 'No sessions yet',
  busiest: (time) => `Busiest day above · longest session ${time}`,
  trackedOnly: 'Records use tracked playtime only',
  libraryTotal: (time) => `${time} tracked in your library`,
  footNote:
    'Sessions use their local start date. Steam and Epic requests have no tracked duration. Added games count local imports and shortcuts.',
  separator: ' · ',
};

// The comparison with the month before.
export function comparison(priorSeconds, difference, formatPlayed) {
  if (!(priorSeconds > 0)) return journalTexts.noPrior;
  if (difference === 0) return journalTexts.same;
  return formatPlayed(Math.abs(difference)) + (difference > 0 ? journalTexts.more : journalTexts.less);
}
