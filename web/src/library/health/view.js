// The library's health report: checks every local game without launching it, lists what needs
// attention and what looks duplicated, and relinks a plain shortcut to a newly chosen file. It
// also owns the dialog after a failed launch, which offers the same repair.
import { statusText, shortcutIssues, report, duplicates } from './rules.js';
import { healthTexts } from './texts.js';
import { localTexts } from '../local/texts.js';
import { failureText } from '../../base/kit.js';

// The native check behind the report; broken plain shortcuts are remembered so their launch
// goes to the repair instead.
export async function checkShortcuts({ state, shortcutCall, importer, render }) {
  if (state.localBusy || importer.busy()) throw new Error(healthTexts.busy);
  state.localBusy = true;
  try {
    const answer = await shortcutCall('health');
    if (answer && Array.isArray(answer.games)) state.localGames = answer.games;
    const checks = (answer && answer.checks) || {};
    state.shortcutIssues.clear();
    for (const [id, status] of shortcutIssues(state.localGames, checks)) state.shortcutIssues.set(id, status);
    if (!(state.view === 'library' && state.detailTab === 'Notes')) render();
    return answer;
  } finally {
    state.localBusy = false;
  }
}

export function createHealth({
  btn,
  wrap,
  node,
  icon,
  notice,
  popup,
  panel,
  confirmAction,
  details,
  listing,
  importer,
  profile,
  local,
  check,
  choose,
  relink,
}) {
  let running = false;

  async function health() {
    if (running) {
      notice(healthTexts.running);
      return;
    }
    popup(healthTexts.title, 'vault');
    const box = wrap('healthReport');
    panel.append(box);
    if (!local().length) {
      box.append(
        node('p', '', healthTexts.empty),
        btn(healthTexts.scan, () => importer.open(), 'main', 'search'),
      );
      return;
    }
    box.append(node('p', '', healthTexts.checking));
    let answer;
    running = true;
    try {
      answer = await check();
    } catch (err) {
      if (box.isConnected)
        box.replaceChildren(node('p', 'warn', failureText(err)), btn(healthTexts.tryAgain, health, '', 'refresh'));
      return;
    } finally {
      running = false;
    }
    if (!box.isConnected) return;
    const games = (answer && Array.isArray(answer.games) && answer.games) || local();
    const checks = (answer && answer.checks) || {};
    drawReport({ btn, wrap, node, icon, details, profile, health, repair }, box, games, checks);
  }

  // A flagged game may have come back (a drive plugged in again): a quiet check before its launch
  // tells, so the player is sent to the repair only while it is still broken.
  async function recheck(game) {
    if (running) return false;
    running = true;
    try {
      const answer = await check();
      return Boolean(answer && answer.checks && answer.checks[game.id] === 'ready');
    } catch {
      return false;
    } finally {
      running = false;
    }
  }

  async function repair(game) {
    if (game.provider) {
      importer.open();
      return;
    }
    const pick = await choose();
    if (!pick) return;
    if (pick.exists && String(pick.id) !== String(game.id)) {
      notice(healthTexts.taken);
      return;
    }
    confirmAction(
      healthTexts.updateTitle(game.title),
      healthTexts.updateText(pick.path || ''),
      healthTexts.updateShortcut,
      async () => {
        await relink(game, pick);
        notice(healthTexts.updated);
      },
    );
  }

  function failed(game, text) {
    popup(localTexts.couldNotLaunch(game.title));
    const row = game.local
      ? wrap(
          'pair',
          game.provider
            ? btn(healthTexts.rescanGames, () => repair(game), 'main', 'refresh')
            : btn(healthTexts.locate, () => repair(game), 'main', 'folder'),
          btn(healthTexts.title, health, '', 'check'),
        )
      : wrap(
          'pair',
          btn(localTexts.viewGame, () => listing(game), 'main', 'arrow'),
        );
    panel.append(node('p', '', text), row);
  }

  return { health, failed, repair, recheck };
}

// The finished report: the score, a row per game with its repair, and the duplicates.
function drawReport(ctx, box, games, checks) {
  const { btn, wrap, node, icon, details, profile, health, repair } = ctx;
  const r = report(games, checks);
  box.replaceChildren(
    wrap(
      'row',
      node('span', 'healthScore', healthTexts.passed(r.score)),
      node('strong', '', healthTexts.attention(r.attention)),
      btn(healthTexts.recheck, health, 'link', 'refresh'),
    ),
    node('p', '', healthTexts.summary(r.passed, r.total)),
    node('small', '', healthTexts.storeNote),
  );
  const rows = wrap('healthRows');
  for (const g of r.rows) {
    const status = checks[g.id];
    const ok = status === 'ready';
    const entry = btn('', () => details(g), 'healthEntry');
    entry.append(
      profile(g),
      wrap('', node('strong', '', g.title), node('small', ok ? '' : 'warn', statusText(g, status))),
    );
    const end = ok
      ? icon('check', 'okIcon')
      : btn(g.provider ? healthTexts.rescan : healthTexts.locate, () => repair(g), '', 'folder');
    if (!ok && g.running) end.disabled = true;
    rows.append(wrap('backupRow', entry, end));
  }
  box.append(rows);
  drawDuplicates(ctx, box, duplicates(games));
}

function drawDuplicates({ btn, wrap, node, details }, box, groups) {
  if (!groups.length) return;
  box.append(node('h3', '', healthTexts.duplicates), node('p', '', healthTexts.duplicatesNote));
  for (const group of groups) {
    const list = wrap('duplicateList');
    for (const g of group) {
      const entry = btn('', () => details(g), 'healthEntry');
      entry.append(
        node('strong', '', `${g.title} · ${g.provider || healthTexts.localSource}`),
        node('small', '', g.path || ''),
      );
      list.append(entry);
    }
    box.append(list);
  }
}
