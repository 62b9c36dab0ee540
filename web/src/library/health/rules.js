// The health report's rules, apart from the page: what a status says, which games need
// attention, the score, and which titles look like the same game.

export function statusText(game, status) {
  if (status === 'ready') return game.provider ? `Found in ${game.provider}` : 'File matches saved copy';
  if (status === 'client') return `Missing in ${game.provider} · Check its installation or game drive`;
  if (status === 'changed') return 'File changed · Confirm a trusted update';
  if (status === 'unavailable') return 'File missing or unreadable · Check the game drive';
  return 'Could not verify shortcut';
}

// Only plain shortcuts can be relinked, so imported games never count as broken shortcuts.
export function shortcutIssues(games, checks) {
  const issues = new Map();
  for (const g of games) {
    const status = checks[g.id];
    if (!g.provider && status !== 'ready') issues.set(g.id, status);
  }
  return issues;
}

// Games needing attention first, then the ready ones, each in list order.
export function report(games, checks) {
  const attention = games.filter((g) => checks[g.id] !== 'ready');
  const ready = games.filter((g) => checks[g.id] === 'ready');
  const total = games.length;
  const passed = ready.length;
  return {
    rows: [...attention, ...ready],
    attention: attention.length,
    passed,
    total,
    score: total ? Math.round((passed / total) * 100) : 0,
  };
}

export const titleKey = (title) =>
  String(title || '')
    .trim()
    .normalize('NFKC')
    .toLowerCase();

// Groups of two or more games sharing a title, in the order their first game is listed.
export function duplicates(games) {
  const groups = new Map();
  for (const g of games) {
    const k = titleKey(g.title);
    if (!groups.has(k)) groups.set(k, []);
    groups.get(k).push(g);
  }
  return [...groups.values()].filter((list) => list.length > 1);
}
