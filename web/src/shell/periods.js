// The day's periods, scenes and accents, and the pure rules that pick among them. Nothing here
// touches the document, so the rules can be checked on their own.
export const sceneList = ['summit', 'world0', 'world1', 'world2', 'morning', 'noon', 'evening', 'night'];
export const sceneLabels = [
  'Golden hour',
  'Ringed planet',
  'Neon city',
  'Emerald lake',
  'First light',
  'Blue skies',
  'Sunset lookout',
  'Moonlit lake',
];
export const accentColors = [
  '#ff7658',
  '#eac172',
  '#65e8c1',
  '#83c2ff',
  '#bb9bff',
  '#ff94c8',
  '#ffb2bd',
  '#65dfe5',
  '#ffad60',
  '#9eafff',
];
export const accentNames = [
  'Coral',
  'Gold',
  'Mint',
  'Blue',
  'Lilac',
  'Pink',
  'Blossom',
  'Sea glass',
  'Amber',
  'Moonlight',
];

export const dayPeriods = [
  { title: 'Morning', start: 5, scene: 'morning', accent: 'Blossom', icon: 'sunrise' },
  { title: 'Noon', start: 12, scene: 'noon', accent: 'Sea glass', icon: 'sun' },
  { title: 'Afternoon', start: 14, scene: 'summit', accent: 'Coral', icon: 'sun' },
  { title: 'Evening', start: 17, scene: 'evening', accent: 'Amber', icon: 'sunset' },
  { title: 'Night', start: 21, scene: 'night', accent: 'Moonlight', icon: 'moon' },
];

export function pad2(n) {
  return String(n).padStart(2, '0');
}

// Hours before the first start belong to the last period of the day.
export function periodOfHour(hour) {
  let found = dayPeriods[dayPeriods.length - 1];
  for (const p of dayPeriods) if (p.start <= hour) found = p;
  return found;
}

export function nextPeriod(period, step = 1) {
  const n = dayPeriods.length;
  const i = dayPeriods.indexOf(period);
  return dayPeriods[(((i + step) % n) + n) % n];
}

export function hourLabel(hour, h12) {
  if (h12) return `${hour % 12 || 12} ${hour < 12 ? 'AM' : 'PM'}`;
  return `${pad2(hour)}:00`;
}

export function accentOf(name) {
  const i = accentNames.indexOf(name);
  return accentColors[i < 0 ? 0 : i];
}

// A stored position in a list (a scene, an accent) that is not one of its positions shows the first.
export const shownIndex = (list, value) => (Number.isInteger(value) && value >= 0 && value < list.length ? value : 0);

export function themeChoice(prefs, live, preview) {
  const period = preview || (prefs.autoTheme ? live : null) || null;
  if (period) return { scene: period.scene, accent: accentOf(period.accent), period };
  return {
    scene: sceneList[shownIndex(sceneList, prefs.scene)],
    accent: accentColors[shownIndex(accentColors, prefs.accent)],
    period: null,
  };
}

// A custom accent reaches the style sheet only as "#rrggbb"; anything else could break every
// colour that derives from the accent, so the chosen accent stays.
export function accentValue(prefs, chosen) {
  const custom = prefs.accentCustom;
  return typeof custom === 'string' && /^#[0-9a-fA-F]{6}$/.test(custom) ? custom : chosen;
}

export function wallpaper(name) {
  return `${name}.png`;
}

export function scheduleText(live, h12) {
  const next = nextPeriod(live);
  return `${live.title} now · ${next.title} at ${hourLabel(next.start, h12)}`;
}

export function spanText(period, h12, previewing) {
  return `${previewing ? 'Preview · ' : ''}${hourLabel(period.start, h12)} – ${hourLabel(nextPeriod(period).start, h12)}`;
}

export function clockFace(date, h12) {
  const h = date.getHours();
  return {
    hour: pad2(h12 ? h % 12 || 12 : h),
    minute: pad2(date.getMinutes()),
    ampm: h12 ? (h < 12 ? 'AM' : 'PM') : '',
  };
}

const WEEKDAYS = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];
const MONTHS = [
  'January',
  'February',
  'March',
  'April',
  'May',
  'June',
  'July',
  'August',
  'September',
  'October',
  'November',
  'December',
];

// The "en-GB" long date ("Thursday 24 December"), spelled out: the first locale call of a page costs
// tens of milliseconds of start-up.
export function dateText(date) {
  return `${WEEKDAYS[date.getDay()]} ${date.getDate()} ${MONTHS[date.getMonth()]}`;
}

export function densityOf(prefs) {
  if (prefs.density) return prefs.density;
  return prefs.compact ? 'compact' : 'comfortable';
}

export function fontScaleOf(prefs) {
  const pct = Number(prefs.fontScale);
  return (Number.isFinite(pct) && pct > 0 ? pct : 100) / 100;
}
