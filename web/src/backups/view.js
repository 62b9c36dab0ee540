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
  kindOf,
  copyLine,
  missingLine,
} from './rules.js';
import { backupTexts } from './texts.js';
import { backupRequests } from './requests.js';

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
  const requests = backupRequests(invoke);
  let timer = null;
  let pending = false;
  let backupChain = Promise.resolve();
  let changeCount = 0;
  let autoFailed = false;
  let back = null;
  let freshProfile = read('lastBackup', null) === null && !profileKeys.some((k) => has(k));

  const restoring = () => read('restoring', false) === true;
  const autoEnabled = () => read('automaticBackups', true) === true && !restoring();
  const frequency = () => {
    const f = read('backupFrequency', backupFrequencies[0]);
    return backupFrequencies.includes(f) ? f : backupFrequencies[0];
  };
  const anyStored = () => profileKeys.some((k) => has(k));
  const safetySlots = () => {
    const list = read('safetyCopies', []);
    return Array.isArray(list) ? list.filter(Number.isInteger) : [];
  };
  // A manual slot's kind changes with every copy written into it, and a deleted one has none.
  function markSlot(slot, safety) {
    if (!Number.isInteger(slot)) return;
    const others = safetySlots().filter((s) => s !== slot);
    save('safetyCopies', safety ? [...others, slot] : others);
  }

  function captureProfile() {
    return checkProfile(JSON.parse(JSON.stringify(capture())));
  }

  const backup = (operation, slot = 0, profile = null) => requests.backup({ operation, slot, profile });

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
      if (!autoFailed) notice(backupTexts.autoFailed);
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
      if (
        frequency() !== backupFrequencies[0] &&
        autoEnabled() &&
        anyStored() &&
        backupDue(frequency(), read('lastBackup', 0), clock.now())
      )
        arm();
    }, CHECK_MS);
    if (restoring()) notice(backupTexts.interrupted);
    else if (anyStored()) arm();
  }

  function exportOf(profile) {
    return requests.transfer({ operation: 'export', profile }).then((r) => {
      if (r !== null && r !== undefined) notice(backupTexts.exported);
    });
  }

  async function restoreProfile(slot, given) {
    if (blocked()) throw new Error(backupTexts.busy);
    const count = changeCount;
    await backupChain;
    const profile = checkProfile(given || (await backup('load', slot)));
    const moved = () => changeCount !== count || blocked();
    if (moved()) throw new Error(backupTexts.changed);
    let overwrote = false;
    if (!restoring()) {
      const safety = await backup('manual', 0, captureProfile());
      markSlot(safety, true);
      overwrote = !given && safety === slot;
      if (moved()) throw new Error(backupTexts.changed);
    }
    clock.clearTimeout(timer);
    pending = false;
    try {
      writeProfile(storage(), profile);
    } catch (err) {
      // The chosen copy's slot now holds the safety copy: this is the last copy of it.
      if (overwrote) {
        popup(backupTexts.title, 'vault');
        panel.append(
          node('p', 'warn', err.message),
          node('p', '', backupTexts.lostSlot),
          wrap(
            'pair',
            btn(backupTexts.exportProfile, () => exportOf(profile), 'main', 'download'),
          ),
        );
        return;
      }
      throw err;
    }
    apply(profile);
    changed('prefs');
    notice(backupTexts.restored);
  }

  async function transferProfile(operation) {
    if (blocked()) throw new Error(backupTexts.busy);
    if (operation === 'export') return exportOf(captureProfile());
    const got = await requests.transfer({ operation: 'import', profile: null });
    if (got === null || got === undefined) return;
    reviewProfile(checkProfile(got), all());
  }

  function switchButton() {
    const on = autoEnabled();
    const b = btn(
      '',
      () => {
        save('automaticBackups', !on);
        changed('prefs');
        draw();
      },
      'setting',
    );
    b.setAttribute('role', 'switch');
    b.setAttribute('aria-checked', String(on));
    b.append(node('span', '', backupTexts.automatic), node('span', 'toggle'));
    b.disabled = restoring();
    return b;
  }

  const titleOf = (e) => (e.damaged ? backupTexts.damaged : new Date(e.created).toLocaleString());

  function row(e) {
    const title = titleOf(e);
    const line = copyLine(e, safetySlots());
    const buttons = [];
    if (!e.damaged)
      buttons.push(
        btn(
          backupTexts.restore,
          () =>
            confirmAction(
              backupTexts.restoreTitle,
              backupTexts.restoreText(title, restoring()),
              backupTexts.restore,
              () => restoreProfile(e.slot),
            ),
          '',
          'refresh',
        ),
      );
    buttons.push(
      btn(
        backupTexts.del,
        () =>
          confirmAction(
            backupTexts.deleteTitle,
            backupTexts.deleteText(title),
            backupTexts.del,
            async () => {
              await backup('delete', e.slot);
              markSlot(e.slot, false);
              draw();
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
      if (list.isConnected) list.replaceChildren(node('p', 'warn', backupTexts.unreadable));
      return;
    }
    if (!list.isConnected) return;
    if (!Array.isArray(entries) || !entries.length) {
      list.replaceChildren(node('p', 'note', backupTexts.none));
      return;
    }
    const sorted = entries.slice().sort((a, b) => (b.created || 0) - (a.created || 0));
    list.replaceChildren(...sorted.map(row));
  }

  // Opened from another dialog (the settings), the way back to it stays through every redraw.
  function open(returnTo) {
    back = typeof returnTo === 'function' ? returnTo : null;
    draw();
  }

  function draw() {
    popup(backupTexts.title, 'vault');
    if (back) panel.append(wrap('pair', btn(backupTexts.back, back, '', 'left')));
    panel.append(node('p', '', backupTexts.intro));
    if (restoring()) panel.append(node('p', 'warn', backupTexts.restoringWarn));
    else if (autoFailed) panel.append(node('p', 'warn', backupTexts.failedWarn));
    const schedule = select(backupTexts.schedule, backupFrequencies, frequency(), (value) => {
      save('backupFrequency', value);
      save('lastBackup', 0);
      changed('prefs');
    });
    schedule.disabled = !autoEnabled();
    const now = btn(
      backupTexts.backUpNow,
      async () => {
        now.disabled = true;
        try {
          markSlot(await backup('manual', 0, captureProfile()), false);
          draw();
        } finally {
          now.disabled = false;
        }
      },
      'main',
      'download',
    );
    now.disabled = restoring();
    const out = btn(backupTexts.exportProfile, () => transferProfile('export'), '', 'download');
    out.disabled = restoring();
    const list = node('div', 'backupList', backupTexts.checking);
    panel.append(
      switchButton(),
      wrap('row', node('span', '', backupTexts.schedule), schedule),
      node('p', 'note', backupTexts.scheduleNote),
      wrap('pair', now),
      wrap(
        'pair',
        out,
        btn(backupTexts.importProfile, () => transferProfile('import'), '', 'folder'),
      ),
      node('p', 'note', backupTexts.transferNote),
      node('h3', '', backupTexts.history),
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
    popup(backupTexts.reviewTitle, 'vault');
    panel.append(
      node(
        'p',
        '',
        backupTexts.reviewLine(ids.length - missing.length, missing.length, Object.keys(profile.notes).length),
      ),
      node('p', 'note', backupTexts.reviewNote),
    );
    const found = ids.filter((id) => current.has(id));
    if (found.length) {
      const block = node('div', 'matchedRefs');
      for (const id of found) {
        const title = current.get(id).title || profile.references[id] || backupTexts.unnamed;
        block.append(wrap('backupRow', wrap('vaultInfo', node('strong', '', title), node('small', '', kindOf(id)))));
      }
      panel.append(node('h3', '', backupTexts.matchedHeading), block);
    }
    if (missing.length) {
      const block = node('div', 'missingRefs');
      for (const id of missing) {
        const title = profile.references[id] || backupTexts.unnamed;
        const info = wrap(
          'vaultInfo',
          node('strong', '', title),
          node('small', '', missingLine(id, Boolean(profile.references[id]))),
        );
        const line = wrap('backupRow', info);
        if (id.startsWith('pc-') && candidates.length) {
          const s = node('select');
          s.setAttribute('aria-label', backupTexts.match(title));
          const keep = node('option', '', backupTexts.keepId);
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
      panel.append(node('h3', '', backupTexts.missingHeading), block);
    }
    panel.append(
      wrap(
        'pair end',
        btn(backupTexts.back, () => draw()),
        btn(
          backupTexts.reviewRestore,
          () => {
            const matched = matchShortcuts(profile, games, matches);
            confirmAction(
              backupTexts.replaceTitle,
              backupTexts.replaceText(Object.keys(matches).length),
              backupTexts.restore,
              () => restoreProfile(0, matched),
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
