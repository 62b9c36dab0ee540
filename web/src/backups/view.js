// The player's profile kept safe: automatic copies after changes or on a schedule, manual copies,
// the version history with restore and delete, and export and import of the profile as a file.
// A restore waits for the copies in flight and gives up when anything changed meanwhile.
import {
  profileKeys,
  backupFrequencies,
  checkProfile,
  backupDue,
  writeProfile,
  gameReferences,
  profileFlags,
  copyLine,
} from './rules.js';
import { backupTexts } from './texts.js';
import { backupRequests } from './requests.js';
import { reviewProfile } from './review.js';

const DEBOUNCE_MS = 900;
const CHECK_MS = 60000;

// services: invoke, storage (read, save, has, and storage() for the whole store), clock, the kit
// (btn, node, wrap, popup, panel, notice, confirmAction, select), and the page's side: all (the
// games), capture (the live profile), apply (a restored one) and blocked (no restore now).
export function createBackups(services) {
  const { invoke, read, save, storage, btn, node, wrap, popup, panel, notice, all, capture, apply, blocked } = services;
  const requests = backupRequests(invoke);
  let back = null;

  // A manual slot's kind changes with every copy written into it, and a deleted one has none.
  function markSlot(slot, safety) {
    if (!Number.isInteger(slot)) return;
    const others = safetySlots(read).filter((s) => s !== slot);
    save('safetyCopies', safety ? [...others, slot] : others);
  }

  function captureProfile() {
    return checkProfile(JSON.parse(JSON.stringify(capture())));
  }

  const backup = (operation, slot = 0, profile = null) => requests.backup({ operation, slot, profile });
  const copies = createCopies({ ...services, backup, captureProfile });

  function exportOf(profile) {
    return requests.transfer({ operation: 'export', profile }).then((r) => {
      if (r !== null && r !== undefined) notice(backupTexts.exported);
    });
  }

  async function restoreProfile(slot, given) {
    if (blocked()) throw new Error(backupTexts.busy);
    const count = copies.changes();
    await copies.chain();
    const profile = checkProfile(given || (await backup('load', slot)));
    const moved = () => copies.changes() !== count || blocked();
    if (moved()) throw new Error(backupTexts.changed);
    let overwrote = false;
    if (!restoring(read)) {
      const safety = await backup('manual', 0, captureProfile());
      markSlot(safety, true);
      overwrote = !given && safety === slot;
      if (moved()) throw new Error(backupTexts.changed);
    }
    copies.cancel();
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
    copies.changed('prefs');
    notice(backupTexts.restored);
  }

  async function transferProfile(operation) {
    if (blocked()) throw new Error(backupTexts.busy);
    if (operation === 'export') return exportOf(captureProfile());
    const got = await requests.transfer({ operation: 'import', profile: null });
    if (got === null || got === undefined) return;
    reviewProfile(ctx, checkProfile(got), all());
  }

  // Opened from another dialog (the settings), the way back to it stays through every redraw.
  function open(returnTo) {
    back = typeof returnTo === 'function' ? returnTo : null;
    draw();
  }

  const ctx = { ...services, backup, copies, markSlot, captureProfile, restoreProfile, transferProfile };
  const draw = () => drawVault(ctx, back);
  ctx.draw = draw;

  const { changed, flush, start } = copies;
  return { changed, open, flush, start, restoreProfile, transferProfile, captureProfile };
}

const restoring = (read) => read('restoring', false) === true;
const autoEnabled = (read) => read('automaticBackups', true) === true && !restoring(read);
function frequency(read) {
  const f = read('backupFrequency', backupFrequencies[0]);
  return backupFrequencies.includes(f) ? f : backupFrequencies[0];
}
const anyStored = (has) => profileKeys.some((k) => has(k));
function safetySlots(read) {
  const list = read('safetyCopies', []);
  return Array.isArray(list) ? list.filter(Number.isInteger) : [];
}

// The automatic copies: armed by a change, by the schedule or at start-up, written once the
// changes pause, one after another.
function createCopies({ read, save, has, clock, notice, backup, captureProfile }) {
  let timer = null;
  let pending = false;
  let backupChain = Promise.resolve();
  let changeCount = 0;
  let autoFailed = false;
  let freshProfile = read('lastBackup', null) === null && !anyStored(has);

  function arm() {
    if (!autoEnabled(read)) return;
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
      if (!autoEnabled(read) || !backupDue(frequency(read), read('lastBackup', 0), clock.now())) return;
      let first = false;
      if (freshProfile) {
        const list = await backup('list');
        first = Array.isArray(list) && list.some((e) => e && e.automatic);
      }
      if (!autoEnabled(read)) return;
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
    if (pending && autoEnabled(read)) {
      pending = false;
      backupChain = backupChain.then(autoStep, autoStep);
    }
    return backupChain;
  }

  function start() {
    clock.setInterval(() => {
      if (
        frequency(read) !== backupFrequencies[0] &&
        autoEnabled(read) &&
        anyStored(has) &&
        backupDue(frequency(read), read('lastBackup', 0), clock.now())
      )
        arm();
    }, CHECK_MS);
    if (restoring(read)) notice(backupTexts.interrupted);
    else if (anyStored(has)) arm();
  }

  // A restore drops the copy armed before it: the restored profile is armed afresh.
  function cancel() {
    clock.clearTimeout(timer);
    pending = false;
  }

  return {
    changed,
    flush,
    start,
    cancel,
    changes: () => changeCount,
    chain: () => backupChain,
    failed: () => autoFailed,
  };
}

function drawVault(ctx, back) {
  const { node, wrap, btn, select, popup, panel, read, save, backup, copies, markSlot, captureProfile, draw } = ctx;
  popup(backupTexts.title, 'vault');
  if (back) panel.append(wrap('pair', btn(backupTexts.back, back, '', 'left')));
  panel.append(node('p', '', backupTexts.intro));
  if (restoring(read)) panel.append(node('p', 'warn', backupTexts.restoringWarn));
  else if (copies.failed()) panel.append(node('p', 'warn', backupTexts.failedWarn));
  const schedule = select(backupTexts.schedule, backupFrequencies, frequency(read), (value) => {
    save('backupFrequency', value);
    save('lastBackup', 0);
    copies.changed('prefs');
  });
  schedule.disabled = !autoEnabled(read);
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
  now.disabled = restoring(read);
  const out = btn(backupTexts.exportProfile, () => ctx.transferProfile('export'), '', 'download');
  out.disabled = restoring(read);
  const list = node('div', 'backupList', backupTexts.checking);
  panel.append(
    switchButton(ctx),
    wrap('row', node('span', '', backupTexts.schedule), schedule),
    node('p', 'note', backupTexts.scheduleNote),
    wrap('pair', now),
    wrap(
      'pair',
      out,
      btn(backupTexts.importProfile, () => ctx.transferProfile('import'), '', 'folder'),
    ),
    node('p', 'note', backupTexts.transferNote),
    node('h3', '', backupTexts.history),
    list,
  );
  fill(ctx, list);
}

function switchButton({ node, btn, read, save, copies, draw }) {
  const on = autoEnabled(read);
  const b = btn(
    '',
    () => {
      save('automaticBackups', !on);
      copies.changed('prefs');
      draw();
    },
    'setting',
  );
  b.setAttribute('role', 'switch');
  b.setAttribute('aria-checked', String(on));
  b.append(node('span', '', backupTexts.automatic), node('span', 'toggle'));
  b.disabled = restoring(read);
  return b;
}

const titleOf = (e) => (e.damaged ? backupTexts.damaged : new Date(e.created).toLocaleString());

function row({ node, wrap, btn, confirmAction, read, backup, markSlot, restoreProfile, draw }, e) {
  const title = titleOf(e);
  const line = copyLine(e, safetySlots(read));
  const buttons = [];
  if (!e.damaged)
    buttons.push(
      btn(
        backupTexts.restore,
        () =>
          confirmAction(
            backupTexts.restoreTitle,
            backupTexts.restoreText(title, restoring(read)),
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

async function fill(ctx, list) {
  const { node, backup, copies } = ctx;
  let entries;
  try {
    await copies.flush();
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
  list.replaceChildren(...sorted.map((e) => row(ctx, e)));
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
