// The monthly journal in the browser with a library of 44 games (store and local) and a few
// hundred recorded sessions: the figures, the heat of every day, day selection, month moves,
// the trend bars, the records and the way back; the expected figures are worked out here
// from the seeded sessions on their own, in the page's zone (UTC).
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { withPage, closeBrowser, artifact } from '../harness.mjs';

after(closeBrowser);

const CODE = '0123456789abcdef0123456789ABCDEF01234567';
const DAY = 86400000;
const utc = (y, mo, d, h = 0, mi = 0) => Date.UTC(y, mo - 1, d, h, mi);
const NOW = utc(2026, 12, 20, 15, 0);

const TITLES = [
  'Moss Garden',
  'Cinder Vale',
  'Quiet Isle',
  'Tidewater',
  'Lantern Road',
  'Hollow Peak',
  'Saltmarsh',
  'Ember Drift',
  'Glass Orchard',
  'Night Ferry',
];
const storeGame = (id) => ({
  id,
  title: `${TITLES[id % 10]} ${Math.ceil(id / 10)}`,
  version: '1.0',
  sha256: String(id).padStart(2, '0').repeat(32),
  cover: '',
  gallery: [],
  summary: '',
  installed: id % 3 ? '1.0' : null,
  update: false,
  drive: null,
  running: false,
});
const localGame = (n) => ({
  id: `pc-${n}`,
  title: `Shortcut ${String(n).padStart(2, '0')}`,
  local: true,
  installed: true,
  missing: false,
  path: `C:/Games/shortcut-${n}.exe`,
  steam: null,
  provider: null,
  running: false,
});
const store = Array.from({ length: 20 }, (_, i) => storeGame(i + 1));
const locals = Array.from({ length: 24 }, (_, i) => localGame(i + 1));
const library = [...locals, ...store];

// A few hundred sessions over seven months, newest first as the log keeps them, from a fixed
// sequence; some of games that left the library and some of 0 seconds, which count nowhere.
function seed() {
  let x = 20261220;
  const next = (n) => {
    x = (x + 0x6d2b79f5) | 0;
    let r = Math.imul(x ^ (x >>> 15), 1 | x);
    r ^= r + Math.imul(r ^ (r >>> 7), 61 | r);
    return ((r ^ (r >>> 14)) >>> 0) % n;
  };
  const list = [];
  for (let t = utc(2026, 6, 1, 8); t < NOW - 3600000; t += (3 + next(14)) * 3600000) {
    const id = next(9) === 0 ? 9000 + next(5) : next(2) ? store[next(20)].id : locals[next(24)].id;
    list.push({ id, start: t + next(50) * 60000, seconds: next(11) === 0 ? 0 : 120 + next(9000) });
  }
  // The edge of a day: 23:50 for 40 minutes counts on the day it started.
  list.push({ id: 'pc-3', start: utc(2026, 12, 4, 23, 50), seconds: 2400 });
  return list.sort((a, b) => b.start - a.start);
}
const sessions = seed();
const added = Object.fromEntries([
  ...locals.map((g, i) => [g.id, utc(2026, 7 + (i % 6), 1 + ((i * 5) % 27), 10)]),
  [store[0].id, utc(2026, 12, 2)],
]);
const seconds = Object.fromEntries(library.map((g, i) => [g.id, (i + 1) * 1800]));

// The oracle: day totals of December in UTC, from the seeded list alone.
const inLibrary = new Set(library.map((g) => g.id));
function december() {
  const days = Array(31).fill(0);
  let count = 0;
  for (const s of sessions) {
    if (!inLibrary.has(s.id) || !(s.seconds > 0) || s.start > NOW) continue;
    const d = new Date(s.start);
    if (d.getUTCFullYear() !== 2026 || d.getUTCMonth() !== 11) continue;
    days[d.getUTCDate() - 1] += s.seconds;
    count += 1;
  }
  return { days, count };
}
const played = (s) => {
  const m = Math.floor(s / 60);
  if (m >= 60) return `${Math.floor(m / 60)}h ${m % 60}m`;
  return m > 0 ? `${m} min` : s > 0 ? '< 1 min' : '0 min';
};

const storage = { tourComplete: true, prefs: { reduce: true }, sessions, added, seconds };
const answers = {
  shortcut: { value: { games: locals } },
  shortcut_art: { value: { image: null, steam: null } },
  action: { value: { connected: true, name: 'mira', staff: false, games: store } },
};

async function connect(h) {
  await h.page.click('#account');
  await h.page.fill('#panel input[type="password"]', CODE);
  await h.page.click('#panel button:has-text("Connect")');
  await h.page.waitForFunction(() => document.querySelector('#account .initial'));
}

// Activity, then its "Journal" button; once open, the journal stays Activity's content.
async function openJournal(h) {
  await h.page.click('nav button[data-page="activity"]');
  await h.page.click('#activity .activityHead button:has-text("Journal")');
  await h.page.waitForSelector('#activity .monthGrid');
}
async function backToJournal(h) {
  await h.page.click('nav button[data-page="activity"]');
  await h.page.waitForSelector('#activity .monthGrid');
}

const view = (page) =>
  page.evaluate(() => {
    const a = document.getElementById('activity');
    const text = (sel) => [...a.querySelectorAll(sel)].map((e) => e.textContent);
    return {
      heading: a.querySelector('.activityHead h1').textContent,
      month: a.querySelector('.monthName').textContent,
      nextDisabled: a.querySelector('.activityHead button[aria-label="Next month"]').disabled,
      stats: [...a.querySelectorAll('.activityStats > *')].map((e) => [...e.children].map((c) => c.textContent)),
      days: [...a.querySelectorAll('.heatDay')].map((b) => ({
        day: Number(b.textContent),
        heat: Number(b.dataset.heat),
        disabled: b.disabled,
        pressed: b.getAttribute('aria-pressed'),
        current: b.getAttribute('aria-current'),
        title: b.title,
      })),
      blanks: a.querySelectorAll('.monthGrid .blank').length,
      weekdays: text('.monthGrid .weekday').join(''),
      dayHead: text('.dayPanel .panelHead > *'),
      rows: text('.dayRows button span'),
      rowMeta: text('.dayRows button small'),
      empty: text('.dayRows > p'),
      addedHead: text('.dayPanel > h3'),
      trend: [...a.querySelectorAll('.trendMonth')].map((b) => b.title),
      insights: [...a.querySelectorAll('.insight')].map((e) =>
        [...e.children].filter((c) => c.tagName !== 'DIV').map((c) => c.textContent),
      ),
      foot: text('.journalFoot > *'),
      order: [...a.children].map((c) => c.className),
      focused: document.activeElement.classList.contains('heatDay') ? Number(document.activeElement.textContent) : null,
    };
  });

test('the journal of a filled month: figures, heat, days, months, trend, records and the way back', async (t) => {
  await withPage(t, { time: NOW, storage, answers }, async (h) => {
    await connect(h);
    await openJournal(h);
    const { days: dec, count } = december();
    const busiest = Math.max(60, ...dec);
    // Local games added in December up to now; the store game added then is no import.
    const imports = locals.filter((g) => added[g.id] >= utc(2026, 12, 1) && added[g.id] <= NOW).length;
    let v = await view(h.page);
    assert.equal(v.heading, 'Quarnell Journal');
    assert.equal(v.month, 'December 2026');
    assert.equal(v.nextDisabled, true);
    assert.deepEqual(v.order, ['row activityHead', 'activityStats', 'journalColumns', 'insightStrip', 'journalFoot']);
    assert.ok(count > 20, `a busy month (${count} sessions)`);
    const total = dec.reduce((a, b) => a + b, 0);
    assert.deepEqual(v.stats, [
      ['Time played', played(total)],
      ['Sessions', String(count)],
      ['Active days', String(dec.filter(Boolean).length)],
      ['Games added', String(imports)],
    ]);
    assert.equal(v.weekdays, 'MTWTFSS');
    assert.equal(v.blanks, 1, 'December 2026 begins on a Tuesday');
    assert.equal(v.days.length, 31);
    for (const d of v.days) {
      const want = dec[d.day - 1] ? Math.ceil((dec[d.day - 1] * 4) / busiest) : 0;
      assert.equal(d.heat, want, `heat of the ${d.day}th`);
      assert.equal(d.disabled, d.day > 20, `the ${d.day}th after today is disabled`);
      assert.equal(d.current, d.day === 20 ? 'date' : null);
      assert.equal(d.pressed, 'false');
      assert.equal(d.title, `${String(d.day).padStart(2, '0')}/12/2026 · ${played(dec[d.day - 1])}`);
    }
    assert.ok(v.days.some((d) => d.heat === 4) && v.days.some((d) => d.heat > 0 && d.heat < 4));
    assert.equal(v.dayHead[0], 'Most played');
    assert.equal(v.dayHead[1], played(total));
    assert.ok(imports > 1 && imports < 4, 'one local game added later this month does not count yet');
    assert.deepEqual(v.addedHead, ['Added to your library']);
    assert.equal(v.trend.length, 6);
    assert.match(v.trend[0], /^Jul · /);
    assert.match(v.trend[5], /^Dec · /);
    assert.match(v.insights[1][1], / (more|less)$|^Same time played$/);
    assert.match(v.insights[1][2], /^Previous month through day 20 · /);
    assert.match(v.insights[2][1], / · \d+ [A-Z][a-z]{2}$/);
    assert.match(v.insights[2][2], /^Busiest day above · longest session /);
    assert.equal(v.foot[0], `${played(Object.values(seconds).reduce((a, b) => a + b, 0))} tracked in your library`);
    await h.page.screenshot({ path: artifact('journal-month.png') });
    await h.page.evaluate(() => document.getElementById('activity').scrollTo(0, 1e6));
    await h.page.screenshot({ path: artifact('journal-insights.png') });

    // The 4th: its sessions in stored order, the 23:50 one among them; pressing again clears.
    await h.page.click('.heatDay[data-day="4"]');
    v = await view(h.page);
    assert.equal(v.days[3].pressed, 'true');
    assert.equal(v.focused, 4, 'the focus stays on the day');
    assert.equal(v.dayHead[0], '4 December');
    assert.equal(v.dayHead[1], played(dec[3]));
    const onFourth = (t) => new Date(t).getUTCDate() === 4 && new Date(t).getUTCMonth() === 11;
    const fourth = sessions.filter((s) => inLibrary.has(s.id) && s.seconds > 0 && onFourth(s.start));
    assert.deepEqual(
      v.rows,
      fourth.map((s) => library.find((g) => g.id === s.id).title),
    );
    assert.ok(v.rowMeta.includes(`23:50 · ${played(2400)}`), v.rowMeta.join(' | '));
    await h.page.evaluate(() => document.getElementById('activity').scrollTo(0, 0));
    await h.page.screenshot({ path: artifact('journal-day.png') });
    await h.page.click('.heatDay[data-day="4"]');
    v = await view(h.page);
    assert.equal(v.dayHead[0], 'Most played');
    assert.equal(v.focused, 4);

    // A day with no play says so.
    const idle = v.days.find((d) => d.day <= 20 && d.heat === 0);
    assert.ok(idle, 'the seeded month has a day without play');
    await h.page.click(`.heatDay[data-day="${idle.day}"]`);
    v = await view(h.page);
    assert.deepEqual(v.empty, ['No tracked sessions on this day.']);

    // Months: back one, then a trend bar four months before that; each clears the day.
    await h.page.click('.activityHead button[aria-label="Previous month"]');
    v = await view(h.page);
    assert.equal(v.month, 'November 2026');
    assert.equal(v.nextDisabled, false);
    assert.ok(v.days.every((d) => d.pressed === 'false' && !d.disabled && d.current === null));
    assert.match(v.insights[1][2], /^Previous month · /);
    await h.page.click('.heatDay[data-day="9"]');
    await h.page.click('.trendMonth >> nth=1');
    v = await view(h.page);
    assert.equal(v.month, 'July 2026');
    assert.ok(v.days.every((d) => d.pressed === 'false'));
    assert.match(v.trend[0], /^Feb · 0 min$/);
    await h.page.click('.monthName');
    assert.equal((await view(h.page)).month, 'December 2026');

    // A row opens the game's page.
    const title = await h.page.textContent('.dayPanel button.journalRow span');
    await h.page.click('.dayPanel button.journalRow');
    await h.page.waitForFunction(() => document.body.dataset.page === 'library');
    await h.page.waitForFunction(
      (t) => document.querySelector('#gamePage h1, #gamePage h2')?.textContent.includes(t),
      title,
    );

    // The month and day survive leaving for another view and closing the journal.
    await backToJournal(h);
    await h.page.click('.activityHead button[aria-label="Previous month"]');
    await h.page.click('.heatDay[data-day="3"]');
    await h.page.click('nav button[data-page="library"]');
    await backToJournal(h);
    v = await view(h.page);
    assert.equal(v.month, 'November 2026');
    assert.equal(v.days[2].pressed, 'true');
    await h.page.click('.activityHead button:has-text("Activity")');
    await h.page.waitForFunction(() => !document.querySelector('#activity .monthGrid'));
    assert.equal(await h.page.textContent('#activity .activityHead h1'), 'Activity');
    await openJournal(h);
    v = await view(h.page);
    assert.equal(v.month, 'November 2026');
    assert.equal(v.days[2].pressed, 'true');
  });
});

test('a journal without sessions says so in every panel', async (t) => {
  const fresh = {
    tourComplete: true,
    prefs: { reduce: true },
    sessions: [{ id: 'pc-1', start: NOW - 3600000, seconds: 0 }],
  };
  await withPage(t, { time: NOW, storage: fresh, answers }, async (h) => {
    await openJournal(h);
    const v = await view(h.page);
    assert.deepEqual(v.stats, [
      ['Time played', '0 min'],
      ['Sessions', '0'],
      ['Active days', '0'],
      ['Games added', '0'],
    ]);
    assert.ok(v.days.every((d) => d.heat === 0));
    assert.deepEqual(v.dayHead, ['Most played', '0 min']);
    assert.deepEqual(v.empty, ['No tracked sessions this month.']);
    assert.deepEqual(v.addedHead, []);
    assert.deepEqual(v.insights.slice(1), [
      ['Month comparison', 'No prior playtime recorded', 'Previous month through day 20 · 0 min'],
      ['Personal records', 'No sessions yet', 'Records use tracked playtime only'],
    ]);
    assert.deepEqual(v.foot[0], '0 min tracked in your library');
  });
});
