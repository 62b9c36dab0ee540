// The launcher update prompt: the check at start-up and on request, the dialog with its download
// controls, and the rollback. One install runs at a time; while it runs, the download queue is
// held, so a queued game never re-arms the download control under the update.
import { normalizeChannel, updateDecision, updateLine, skippedBy, SELF_UPDATE_ID } from './rules.js';
import { parseProgress, formatBytes } from '../downloads/rules.js';
import { failureText } from '../base/kit.js';
import { updateTexts as UT } from './texts.js';
import { updateRequests } from './requests.js';

const POLL_MS = 350;

// The version, channel and size, then what the install requires and how it is checked.
function statusLine(status) {
  let line = UT.line(status.current_version, normalizeChannel(status.channel), formatBytes(status.size || 0));
  if (status.mandatory) line += UT.required;
  if (status.signature_verified) line += UT.signed;
  else if (!status.signature_enforced) line += UT.hashed;
  return line;
}

// The install's bar and line follow its progress until it is installed.
function pollProgress(requests, clock, job) {
  return clock.setInterval(async () => {
    try {
      const p = parseProgress(await requests.progress({ id: SELF_UPDATE_ID }));
      if (job.installed) return;
      job.bar.value = p.percent || 0;
      job.small.textContent = updateLine(p);
    } catch {
      // A missed poll is drawn by the next one.
    }
  }, POLL_MS);
}

// An update that is not required can be skipped or left for later.
function putOff({ btn, setPref, hide, notice }, status) {
  return [
    btn(UT.skip, () => {
      setPref('skippedUpdate', status.version);
      hide();
      notice(UT.skipped(status.version));
    }),
    btn(UT.later, hide),
  ];
}

function progressBar(node) {
  const bar = node('progress', 'updateBar');
  bar.max = 100;
  bar.value = 0;
  bar.hidden = true;
  return bar;
}

export function createUpdate({
  invoke,
  prefs,
  setPref,
  state,
  clock,
  btn,
  node,
  wrap,
  popup,
  panel,
  hide,
  notice,
  confirmAction,
}) {
  const requests = updateRequests(invoke);
  // The install in flight: its status, bar and text, so a second check reopens it.
  let running = null;

  async function checkForUpdate(manual) {
    const channel = normalizeChannel(prefs.updateChannel);
    let status;
    try {
      status = await requests.check({ channel });
    } catch (err) {
      if (manual) notice(failureText(err));
      return;
    }
    if (running) {
      if (manual) showUpdateDialog(running.status);
      return;
    }
    const d = updateDecision(status, prefs.skippedUpdate, manual);
    if (d.action === 'prompt') {
      // A manual check offers a skipped version too, and says that it was skipped.
      if (manual && !d.mandatory && skippedBy(status.version, prefs.skippedUpdate))
        notice(UT.skippedAvailable(status.version));
      showUpdateDialog(status);
    } else if (manual) notice(UT.upToDate(status ? status.current_version : '', channel));
  }

  const control = (name) => () => requests.control(name, { id: SELF_UPDATE_ID }).catch(() => {});

  const controls = () =>
    wrap(
      'pair',
      btn(UT.pause, control('pause_download')),
      btn(UT.resume, control('resume_download')),
      btn(UT.cancel, control('cancel_download')),
    );

  function showUpdateDialog(status) {
    popup(UT.title(status.version));
    panel.append(node('p', '', statusLine(status)));
    if (status.notes) panel.append(node('h3', '', UT.notes), node('p', 'confirmText', status.notes));
    if (running) {
      panel.append(running.bar, running.small);
      if (!running.installed) {
        running.controls = controls();
        panel.append(running.controls);
      }
      return;
    }
    const bar = progressBar(node);
    const small = node('small', '');
    panel.append(bar, small);
    const buttons = status.mandatory ? [] : putOff({ btn, setPref, hide, notice }, status);
    let row = null;
    buttons.push(btn(UT.download, () => install(status, bar, small, row), 'chosen', 'download'));
    row = wrap('pair', ...buttons);
    panel.append(row);
  }

  async function install(status, bar, small, row) {
    if (running) return showUpdateDialog(running.status);
    // The controls shown last are kept, so the end of the install can take them away.
    const job = { status, bar, small, controls: controls(), installed: false };
    running = job;
    state.updateRunning = true;
    row.remove();
    bar.hidden = false;
    panel.append(job.controls);
    const poll = pollProgress(requests, clock, job);
    try {
      await requests.install({ channel: normalizeChannel(status.channel) });
      clock.clearInterval(poll);
      // Nothing is left to pause or cancel: the program is exiting.
      job.installed = true;
      job.controls.remove();
      small.textContent = UT.installed;
    } catch (err) {
      clock.clearInterval(poll);
      running = null;
      state.updateRunning = false;
      notice(failureText(err));
      hide();
    }
  }

  function confirmRollback() {
    confirmAction(UT.rollbackTitle, UT.rollbackText, UT.rollbackButton, async () => {
      try {
        await requests.rollback();
      } catch (err) {
        notice(failureText(err));
      }
    });
  }

  return { checkForUpdate, showUpdateDialog, confirmRollback, installing: () => Boolean(running) };
}
