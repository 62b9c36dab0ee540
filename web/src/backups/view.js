// The player's profile kept safe: automatic copies after changes or on a schedule, manual copies,
// the version history with restore and delete, and export and import of the profile as a file.
// A restore waits for the copies in flight and gives up when anything changed meanwhile.
import {
  profileKeys,
  backupFrequencies,
  checkProfile,
  referencedIds,
  matchShortcuts,
  backupDue,
  writeProfile,
  gameReferences,
  profileFlags,
} from './rules.js';
import { BT, kindOf } from './texts.js';

const DEBOUNCE_MS = 900;
const CHECK_MS = 60000;

export function createBackups({
  invoke,
  read,
  save,
  has,
  storage,
  clock,
  btn,
  node,
  wrap,
  popup,
  panel,
  notice,
  confirmAction,
  select,
  all,
  capture,
  apply,
  blocked,
}) {
  let timer = null;
  let pending = false;
  let backupChain = Promise.resolve();
  let changeCount = 0;
  let autoFailed = false;
  let freshProfile = read('lastBackup', null) === null && !profileKeys.some((k) => has(k));

  const restoring = () => read('restoring', false) === true;
  const autoEnabled = () => read('automaticBackups', true) === true && !restoring();
  const frequency = () => {
    const f = read('backupFrequency', backupFrequencies[0]);
    return backupFrequencies.includes(f) ? f : backupFrequencies[0];
  };
  const anyStored = () => profileKeys.some((k) => has(k));

  function captureProfile() {
    return checkProfile(JSON.parse(JSON.stringify(capture())));
  }

  const backup = (operation, slot = 0, profile = null) => invoke('profile_backup', { operation, slot, profile });

  function arm() {
    if (!autoEnabled()) return;
    pending = true;
    clock.clearTimeout(timer);
    timer = clock.setTimeout(flush, DEBOUNCE_MS);
  }

  // Only a change counts: the minute check and start-up arm a copy without one, so a copy that
  // keeps failing never cancels a restore that waits meanwhile.
  function changed(key) {
    if (!profileKeys.includes(key)) return;
    changeCount += 1;
    arm();
  }

  async function autoStep() {
    try {
      if (!autoEnabled() || !backupDue(frequency(), read('lastBackup', 0), clock.now())) return;
      let first = false;
      if (freshProfile) {
        const list = await backup('list');
        first = Array.isArray(list) && list.some((e) => e && e.automatic);
      }
      if (!autoEnabled()) return;
      await backup(first ? 'firstAuto' : 'auto', 0, captureProfile());
      freshProfile = false;
      save('lastBackup', clock.now());
      autoFailed = false;
    } catch {
      if (!autoFailed) notice(BT.autoFailed);
      autoFailed = true;
    }
  }

  function flush() {
    clock.clearTimeout(timer);
    timer = null;
    if (pending && autoEnabled()) {
      pending = false;
      backupChain = backupChain.then(autoStep, autoStep);
    }
    return backupChain;
  }

  function start() {
    clock.setInterval(() => {
      if (frequency() !== backupFrequencies[0] && autoEnabled() && anyStored() && backupDue(frequency(), read('lastBackup', 0), clock.now()))
        arm();
    }, CHECK_MS);
    if (restoring()) notice(BT.interrupted);
    else if (anyStored()) arm();
  }

  function exportOf(profile) {
    return invoke('profile_transfer', { operation: 'export', profile }).then((r) => {
      if (r !== null && r !== undefined) notice(BT.exported);
    });
  }

  async function restoreProfile(slot, given) {
    if (blocked()) throw new Error(BT.busy);
    const count = changeCount;
    await backupChain;
    const profile = checkProfile(given || (await backup('load', slot)));
    const moved = () => changeCount !== count || blocked();
    if (moved()) throw new Error(BT.changed);
    let overwrote = false;
    if (!restoring()) {
      const safety = await backup('manual', 0, captureProfile());
      overwrote = !given && safety === slot;
      if (moved()) throw new Error(BT.changed);
    }
    clock.clearTimeout(timer);
    pending = false;
    try {
      writeProfile(storage(), profile);
    } catch (err) {
      // The chosen copy's slot now holds the safety copy: this is the last copy of it.
      if (overwrote) {
        popup(BT.title, 'vault');
        panel.append(
          node('p', 'warn', err.message),
          node('p', '', BT.lostSlot),
          wrap('pair', btn(BT.exportProfile, () => exportOf(profile), 'main', 'download')),
        );
        return;
      }
      throw err;
    }
    apply(profile);
    changed('prefs');
    notice(BT.restored);
  }

  async function transferProfile(operation) {
    if (blocked()) throw new Error(BT.busy);
    if (operation === 'export') return exportOf(captureProfile());
    const got = await invoke('profile_transfer', { operation: 'import', profile: null });
    if (got === null || got === undefined) return;
    reviewProfile(checkProfile(got), all());
  }

  function switchButton() {
    const on = autoEnabled();
    const b = btn('', () => {
      save('automaticBackups', !on);
      changed('prefs');
      open();
    }, 'setting');
    b.setAttribute('role', 'switch');
    b.setAttribute('aria-checked', String(on));
    b.append(node('span', '', BT.automatic), node('span', 'toggle'));
    b.disabled = restoring();
    return b;
  }

  const titleOf = (e) => (e.damaged ? BT.damaged : new Date(e.created).toLocaleString());

  function row(e) {
    const title = titleOf(e);
    const line = e.damaged ? BT.damagedLine : (e.automatic ? BT.auto : BT.manual) + '  ·  ' + e.notes + BT.noteEntries;
    const buttons = [];
    if (!e.damaged)
      buttons.push(
        btn(
          BT.restore,
          () => confirmAction(BT.restoreTitle, BT.restoreText(title, restoring()), BT.restore, () => restoreProfile(e.slot)),
          '',
          'refresh',
        ),
      );
    buttons.push(
      btn(
        BT.del,
        () =>
          confirmAction(
            BT.deleteTitle,
            BT.deleteText(title),
            BT.del,
            async () => {
              await backup('delete', e.slot);
              open();
            },
            true,
          ),
        'link warn',
      ),
    );
    return wrap('backupRow', wrap('vaultInfo', node('strong', '', title), node('small', '', line)), ...buttons);
  }

  async function fill(list) {
    let entries;
    try {
      await flush();
      entries = await backup('list');
    } catch {
      if (list.isConnected) list.replaceChildren(node('p', 'warn', BT.unreadable));
      return;
    }
    if (!list.isConnected) return;
    if (!Array.isArray(entries) || !entries.length) {
      list.replaceChildren(node('p', 'note', BT.none));
      return;
    }
    const sorted = entries.slice().sort((a, b) => (b.created || 0) - (a.created || 0));
    list.replaceChildren(...sorted.map(row));
  }

  function open() {
    popup(BT.title, 'vault');
    panel.append(node('p', '', BT.intro));
    if (restoring()) panel.append(node('p', 'warn', BT.restoringWarn));
    else if (autoFailed) panel.append(node('p', 'warn', BT.failedWarn));
    const schedule = select(BT.schedule, backupFrequencies, frequency(), (value) => {
      save('backupFrequency', value);
      save('lastBackup', 0);
      changed('prefs');
    });
    schedule.disabled = !autoEnabled();
    const now = btn(
      BT.backUpNow,
      async () => {
        now.disabled = true;
        try {
          await backup('manual', 0, captureProfile());
          open();
        } finally {
          now.disabled = false;
        }
      },
      'main',
      'download',
    );
    now.disabled = restoring();
    const out = btn(BT.exportProfile, () => transferProfile('export'), '', 'download');
    out.disabled = restoring();
    const list = node('div', 'backupList', BT.checking);
    panel.append(
      switchButton(),
      wrap('row', node('span', '', BT.schedule), schedule),
      node('p', 'note', BT.scheduleNote),
      wrap('pair', now),
      wrap('pair', out, btn(BT.importProfile, () => transferProfile('import'), '', 'folder')),
      node('p', 'note', BT.transferNote),
      node('h3', '', BT.history),
      list,
    );
    fill(list);
  }

  function reviewProfile(profile, games) {
    const current = new Map(games.map((g) => [String(g.id), g]));
    const ids = referencedIds(profile);
    const missing = ids.filter((id) => !current.has(id));
    const named = new Set(ids);
    const candidates = games.filter((g) => String(g.id).startsWith('pc-') && !named.has(String(g.id)));
    const matches = {};
    popup(BT.reviewTitle, 'vault');
    panel.append(
      node('p', '', BT.reviewLine(ids.length - missing.length, missing.length, Object.keys(profile.notes).length)),
      node('p', 'note', BT.reviewNote),
    );
    if (missing.length) {
      const block = node('div', 'missingRefs');
      for (const id of missing) {
        const title = profile.references[id] || BT.unnamed;
        const shown = id.length > 23 ? id.slice(0, 15) + '…' : id;
        const info = wrap('vaultInfo', node('strong', '', title), node('small', '', kindOf(id) + ' · ' + shown));
        const line = wrap('backupRow', info);
        if (id.startsWith('pc-') && candidates.length) {
          const s = node('select');
          s.setAttribute('aria-label', BT.match(title));
          const keep = node('option', '', BT.keepId);
          keep.value = '';
          s.append(keep);
          for (const g of candidates) {
            const o = node('option', '', g.title + ' · ' + (g.path || ''));
            o.value = String(g.id);
            s.append(o);
          }
          s.addEventListener('change', () => {
            if (s.value) matches[id] = s.value;
            else delete matches[id];
          });
          line.append(s);
        }
        block.append(line);
      }
      panel.append(block);
    }
    panel.append(
      wrap(
        'pair end',
        btn(BT.back, () => open()),
        btn(
          BT.reviewRestore,
          () => {
            const matched = matchShortcuts(profile, games, matches);
            confirmAction(BT.replaceTitle, BT.replaceText(Object.keys(matches).length), BT.restore, () =>
              restoreProfile(0, matched),
            );
          },
          'main',
          'refresh',
        ),
      ),
    );
  }

  return { changed, open, flush, start, restoreProfile, transferProfile, captureProfile };
}

// The wiring's capture: the live profile as the page holds it.
export function captureLive({ prefs, state, read, log, dashboard, games }) {
  const p = {};
  for (const k of [...profileFlags, 'scene', 'accent', 'mode']) if (k in prefs) p[k] = prefs[k];
  const layout = dashboard.preferences();
  return {
    prefs: p,
    notes: state.notes,
    playerMeta: read('playerMeta', {}),
    pins: [...state.pins],
    playNext: log.next().slice(),
    homeLayout: layout.homeLayout || {},
    compass: layout.compass || {},
    references: gameReferences(read('references', {}), games),
  };
}

