// When the page offers a launcher update: version order for the skip rule, the channel and the
// decision, apart from the page so they can be tested as tables.
import { formatBytes, formatSpeed, formatEta } from '../downloads/rules.js';

export const updateChannels = ['stable', 'beta'];
export const SELF_UPDATE_ID = 4294967295;

export const normalizeChannel = (value) => (updateChannels.includes(value) ? value : 'stable');

function parts(v) {
  const text = String(v ?? '')
    .trim()
    .replace(/^v/, '');
  const dash = text.search(/-./);
  const core = dash < 0 ? text : text.slice(0, dash);
  const pre = dash < 0 ? '' : text.slice(dash + 1);
  const nums = core.split('.').map((p) => {
    const m = /^\d+/.exec(p);
    return m ? parseInt(m[0], 10) : 0;
  });
  return { nums, pre };
}

export function compareVersions(a, b) {
  const x = parts(a);
  const y = parts(b);
  for (let i = 0; i < Math.max(x.nums.length, y.nums.length); i++) {
    const d = (x.nums[i] || 0) - (y.nums[i] || 0);
    if (d) return Math.sign(d);
  }
  if (!x.pre && !y.pre) return 0;
  if (!y.pre) return -1;
  if (!x.pre) return 1;
  return x.pre < y.pre ? -1 : x.pre > y.pre ? 1 : 0;
}

// Whether the player skipped this version (or a later one).
export const skippedBy = (version, skippedVersion) =>
  Boolean(skippedVersion) && compareVersions(version, skippedVersion) <= 0;

// → { action: 'none' | 'skipped' | 'prompt', mandatory }
export function updateDecision(status, skippedVersion, manual) {
  if (!status || !status.available) return { action: 'none', mandatory: false };
  if (status.mandatory) return { action: 'prompt', mandatory: true };
  if (!manual && skippedBy(status.version, skippedVersion)) return { action: 'skipped', mandatory: false };
  return { action: 'prompt', mandatory: false };
}

// The line under the update's bar. The native label already carries the percent, speed and time
// left in its own forms, so with a label only the byte counts follow it; without one the page
// writes the phase, speed and time itself. A paused download has no time left.
export function updateLine(p) {
  const bytes = `${formatBytes(p.bytesDone)} of ${formatBytes(p.bytesTotal)}`;
  if (p.label) return `${p.label} · ${bytes}`;
  let text = `${p.phase} · ${bytes} · ${formatSpeed(p.currentSpeedBps)}`;
  if (p.etaSecs && !p.paused) text += ` · ${formatEta(p.etaSecs)}`;
  return text;
}
