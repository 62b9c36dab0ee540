// Rules about one game that several views share: its state label and ready test, played-time
// texts, the play-time counting, the game page's main action and the achievements order. Pure.

export function formatPlayed(seconds) {
  const s = typeof seconds === 'number' && Number.isFinite(seconds) && seconds > 0 ? seconds : 0;
  const m = Math.floor(s / 60);
  if (m >= 60) return `${Math.floor(m / 60)}h ${m % 60}m`;
  if (m > 0) return `${m} min`;
  return s > 0 ? '< 1 min' : '0 min';
}

// ctx: issues (Map of shortcut health problems), activeId, queued(g)
export function gameLabel(g, ctx) {
  if (ctx.issues.has(g.id)) return 'Check shortcut';
  if (g.provider) return g.missing ? 'Not found' : g.provider;
  if (g.running) return 'Running';
  if (ctx.activeId !== undefined && ctx.activeId !== null && ctx.activeId === g.id) return 'Downloading';
  if (ctx.queued(g)) return 'Queued';
  if (g.update) return 'Update available';
  if (g.local) return 'On this PC';
  if (g.installed) return 'Installed';
  return 'Ready to install';
}

export function isReady(g, ctx) {
  return Boolean(g.installed) && !g.missing && !ctx.issues.has(g.id) && !g.running && !g.update && !ctx.queued(g);
}

// Seconds since the previous tick, rounded and kept to 0..10: time while the page slept is lost
// rather than guessed.
export function tickStep(now, previous) {
  const step = Math.round((now - previous) / 1000);
  if (!Number.isFinite(step)) return 0;
  return Math.min(10, Math.max(0, step));
}

// A game started inside the step counts only its own seconds. A running game without a known
// start (started before this profile, or by another page) counts the whole step.
export function countedSeconds(step, now, startedAt) {
  if (typeof startedAt !== 'number' || !Number.isFinite(startedAt)) return step;
  return Math.min(step, Math.max(0, Math.round((now - startedAt) / 1000)));
}

// The game page's main button, the first that applies.
export function mainAction(g, ctx) {
  const disabled = Boolean(g.running);
  if (g.local && !g.provider && ctx.issues.has(g.id)) return { kind: 'repair', label: 'Locate EXE', icon: 'folder', disabled };
  if (g.provider && g.missing) return { kind: 'rescan', label: 'Rescan', icon: 'refresh', disabled };
  if (ctx.queued(g)) return { kind: 'downloads', label: 'Downloads', icon: 'download', disabled };
  if (g.installed && !g.update) return { kind: 'play', label: g.running ? 'Running' : 'Play', icon: 'play', disabled };
  return { kind: 'install', label: g.update ? 'Update' : 'Install', icon: 'download', disabled };
}

// Latest unlock first; locked entries keep their order at the end.
export function orderAchievements(list) {
  const at = (a) => (typeof a.unlockedAt === 'number' && a.unlockedAt > 0 ? a.unlockedAt : 0);
  return list
    .map((a, i) => ({ a, i }))
    .sort((x, y) => {
      const ux = at(x.a);
      const uy = at(y.a);
      if (ux && uy) return uy - ux || x.i - y.i;
      if (ux || uy) return ux ? -1 : 1;
      return x.i - y.i;
    })
    .map((x) => x.a);
}

export const collectionNames = (notes) =>
  [...new Set(Object.values(notes).map((n) => (n && typeof n.group === 'string' ? n.group : '')).filter(Boolean))].sort((a, b) =>
    a < b ? -1 : a > b ? 1 : 0,
  );

export const countWord = (n) => `${n} ${n === 1 ? 'game' : 'games'}`;
