// Compass's choice of one game to play: which games may be suggested and how they rank, from the
// player's own log. Pure: the card and its dialog live with the dashboard.
import { dayNumber } from '../rules.js';

// FNV-1a over the UTF-16 code units of "<a>@<b>"; a character beyond the Basic Multilingual
// Plane mixes in its first unit only. Seeded with the day, tied games change order at midnight.
export function tieHash(a, b) {
  let h = 2166136261;
  for (const ch of `${a}@${b}`) h = Math.imul(h ^ ch.charCodeAt(0), 16777619);
  return h >>> 0;
}

const tagsOf = (entry) => (Array.isArray(entry.tags) ? entry.tags : []);
const launched = (recent, id) => typeof recent[id] === 'number' && recent[id] > 0;

// The checks run in this order, so the typical length (a walk over the history) is only asked
// for games that passed the cheaper ones.
export function compassFilter(games, log, prefs, recent, keep) {
  const tag = typeof prefs.tag === 'string' ? prefs.tag : '';
  const minutes = Number.isFinite(prefs.minutes) ? prefs.minutes : 0;
  return games.filter((g) => {
    if (!keep(g)) return false;
    const entry = log.data(g.id);
    if (tag && !tagsOf(entry).includes(tag)) return false;
    if (minutes > 0) {
      const m = log.typical(g.id);
      if (!(m > 0 && m <= minutes)) return false;
    }
    switch (prefs.scope) {
      case 'Play next':
        return log.next().includes(g.id);
      case 'Not played':
        return !launched(recent, g.id);
      case 'Unfinished':
        return entry.stage !== 'Finished' && entry.stage !== 'Dropped';
      default:
        return true;
    }
  });
}

export function confidenceOf(signals) {
  if (signals >= 3) return 'High';
  return signals > 0 ? 'Medium' : 'Low';
}

export function compassRanking(games, log, prefs, recent, ready, now) {
  const today = dayNumber(now);
  const rule = prefs.rule || 'Balanced';
  const excluded = Array.isArray(prefs.excluded) ? prefs.excluded : [];
  const owners = new Map();
  for (const g of games) {
    const entry = log.data(g.id);
    if (!(entry.rating >= 4)) continue;
    for (const t of tagsOf(entry)) {
      if (!owners.has(t)) owners.set(t, new Set());
      owners.get(t).add(g.id);
    }
  }
  const keep = (g) => ready(g) && !excluded.includes(g.id);
  const queue = log.next();
  const picks = compassFilter(games, log, prefs, recent, keep).map((game) => {
    const entry = log.data(game.id);
    const reasons = [];
    let weight = 0;
    let signals = 0;
    const signal = (reason, w) => {
      reasons.push(reason);
      weight += w;
      signals += 1;
    };
    const m = log.typical(game.id);
    if (m > 0) reasons.push(entry.minutes > 0 ? `${m} min preference` : `~${m} min typical`);
    if (prefs.tag) signal(`#${prefs.tag}`, 5);
    const p = queue.indexOf(game.id) + 1;
    if (p > 0) signal(`Play next #${p}`, 80 + 20 / p);
    const shared = tagsOf(entry).find((t) => [...(owners.get(t) || [])].some((id) => id !== game.id));
    if (shared !== undefined) signal(`You rated another #${shared} game highly`, 20);
    if (entry.stage === 'Playing') signal('In progress', 32);
    if (entry.stage === 'Backlog') signal('In your backlog', 22);
    if (entry.rating >= 4) signal(`Rated ${entry.rating}/5`, 3 * entry.rating);
    if (!launched(recent, game.id)) {
      reasons.push('No launches yet');
      weight += 14 + (rule === 'Discover' ? 160 : 0);
    } else {
      const d = today - dayNumber(recent[game.id]);
      if (d >= 30) {
        reasons.push(`Away for ${d} days`);
        weight += 12 + (rule === 'Discover' ? 100 : 0);
      }
      if (rule === 'Resume') {
        reasons.push('Previously launched');
        weight += 145 + 30 / (1 + Math.max(d, 0));
      }
    }
    if (!reasons.length) reasons.push(game.provider ? `Installed via ${game.provider}` : 'Installed and ready');
    return { game, weight, reasons, confidence: confidenceOf(signals), tie: tieHash(game.id, today) };
  });
  return picks.sort((a, b) => b.weight - a.weight || a.tie - b.tie);
}

// The card and the dialog rank with the defaults under whatever was stored.
export const compassDefaults = (stored) => ({ minutes: 0, tag: '', scope: 'Unfinished', ...stored });
