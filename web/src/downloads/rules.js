// The download meter's arithmetic: the native progress answer read into the page's own form, and
// the byte, speed and time texts. Pure, so the launcher update prompt can share it.

export const phaseLabels = {
  queued: 'Queued',
  preparing: 'Preparing',
  downloading: 'Downloading',
  verifying: 'Verifying',
  extracting: 'Installing',
  paused: 'Paused',
  cancelling: 'Cancelling',
  done: 'Done',
  error: 'Failed',
};

export const phaseLabel = (phase) => (Object.hasOwn(phaseLabels, phase) ? phaseLabels[phase] : 'Working');

const MIB = 1048576;
const UNITS = ['B', 'KB', 'MB', 'GB', 'TB'];

export function formatBytes(n) {
  if (typeof n !== 'number' || !Number.isFinite(n) || n < 0) return '—';
  let value = n;
  let unit = 0;
  while (value >= 1000 && unit < UNITS.length - 1) {
    value /= 1000;
    unit += 1;
  }
  const decimals = unit === 0 || value >= 100 ? 0 : value >= 10 ? 1 : 2;
  return `${value.toFixed(decimals)} ${UNITS[unit]}`;
}

export function formatSpeed(bps) {
  if (typeof bps !== 'number' || !Number.isFinite(bps) || bps <= 0) return '—';
  return `${formatBytes(bps)}/s`;
}

const two = (n) => String(n).padStart(2, '0');

export function formatEta(secs) {
  if (typeof secs !== 'number' || !Number.isFinite(secs) || secs < 0) return '—';
  if (secs < 1) return 'almost done';
  const t = Math.ceil(secs);
  if (t < 60) return `${t}s left`;
  const m = Math.floor(t / 60);
  const s = t % 60;
  if (m < 60) return `${m}m ${two(s)}s left`;
  return `${Math.floor(m / 60)}h ${two(m % 60)}m left`;
}

const finite = (v) => typeof v === 'number' && Number.isFinite(v);

export function percentOf(done, total) {
  if (!finite(done) || !finite(total) || total <= 0) return 0;
  return Math.min(100, Math.max(0, (done / total) * 100));
}

// The whole percent as the native label writes it: rounded down, so neither the meter's big
// figure nor the label beside it reads 100% before the last byte is in.
export function wholePercent(p) {
  if (!finite(p)) return 0;
  return Math.floor(Math.min(100, Math.max(0, p)));
}

// No total yet (a task still preparing) has no time left to tell, not "almost done".
export function etaOf(done, total, speed) {
  if (!finite(done) || !finite(total) || total <= 0) return null;
  if (total <= done) return 0;
  if (!finite(speed) || speed <= 0) return null;
  return (total - done) / speed;
}

function textProgress(text) {
  const pct = /(\d+(?:\.\d+)?)%/.exec(text);
  const speed = /(\d+(?:\.\d+)?)\s*MiB\/s/.exec(text);
  const bps = speed ? Number(speed[1]) * MIB : 0;
  return {
    label: text,
    phase: text.startsWith('Verified') ? 'extracting' : 'downloading',
    bytesDone: 0,
    bytesTotal: 0,
    percent: pct ? Math.min(100, Number(pct[1])) : 0,
    currentSpeedBps: bps,
    avgSpeedBps: bps,
    etaSecs: null,
    partIndex: 0,
    partCount: 0,
    cachedBytes: 0,
    paused: false,
  };
}

export const idleProgress = () => textProgress('');

export function parseProgress(answer) {
  if (typeof answer === 'string') return textProgress(answer);
  const o = answer && typeof answer === 'object' && !Array.isArray(answer) ? answer : {};
  const count = (snake, camel) => {
    const v = o[snake] !== undefined ? o[snake] : o[camel];
    return finite(v) ? v : 0;
  };
  const bytesDone = count('bytes_done', 'bytesDone');
  const bytesTotal = count('bytes_total', 'bytesTotal');
  const currentSpeedBps = count('current_speed_bps', 'currentSpeedBps');
  const phase = typeof o.phase === 'string' ? o.phase : 'downloading';
  return {
    label: typeof o.label === 'string' ? o.label : '',
    phase,
    bytesDone,
    bytesTotal,
    percent: finite(o.percent) ? Math.min(100, Math.max(0, o.percent)) : percentOf(bytesDone, bytesTotal),
    currentSpeedBps,
    avgSpeedBps: count('avg_speed_bps', 'avgSpeedBps'),
    etaSecs: finite(o.eta_secs) ? o.eta_secs : etaOf(bytesDone, bytesTotal, currentSpeedBps),
    partIndex: count('part_index', 'partIndex'),
    partCount: count('part_count', 'partCount'),
    cachedBytes: count('cached_bytes', 'cachedBytes'),
    paused: o.paused === true || phase === 'paused',
  };
}

export function partText(p) {
  return `${Math.min(p.partIndex + 1, p.partCount)} of ${p.partCount}`;
}

export function progressSummary(p) {
  const parts = [phaseLabel(p.phase)];
  if (p.bytesTotal > 0) parts.push(`${formatBytes(p.bytesDone)} of ${formatBytes(p.bytesTotal)}`);
  if (p.partCount > 1) parts.push(`part ${partText(p)}`);
  if (p.phase === 'downloading' && !p.paused) {
    if (p.currentSpeedBps > 0) parts.push(formatSpeed(p.currentSpeedBps));
    if (p.etaSecs !== null) parts.push(formatEta(p.etaSecs));
  }
  return parts.join(' · ');
}

export const progressText = (p) => (p.label ? p.label : progressSummary(p));

// The part line under the meter: the block being fetched and what the cache saved.
export function partsLine(p) {
  const cached = p.cachedBytes > 0 ? `${formatBytes(p.cachedBytes)} reused from cache` : '';
  if (p.partCount > 1) return `Part ${partText(p)}${cached ? ` · ${cached}` : ''}`;
  return cached;
}

// The schedule window only gates starting; equal hours mean all day.
export function deliveryOpen(delivery, hour) {
  const { start, end } = delivery;
  if (start === end) return true;
  if (start < end) return hour >= start && hour < end;
  return hour >= start || hour < end;
}

export const deliveryDefaults = () => ({ limit: 0, drive: '', start: 0, end: 0, auto: false });
export const LIMITS = [0, 1, 2, 5, 10, 20, 50, 100];

export function readDelivery(stored) {
  const d = deliveryDefaults();
  if (stored && typeof stored === 'object' && !Array.isArray(stored)) Object.assign(d, stored);
  return d;
}

// The install drive of a queue entry: a move names its own, an update keeps the installed one.
export function installDrive(entry, game, delivery) {
  if (entry.moveTo !== null && entry.moveTo !== undefined) return entry.moveTo;
  if (game.drive !== null && game.drive !== undefined) return game.drive;
  return delivery.drive;
}

// The letters the delivery settings offer: the ones bound now (the native side lists them) and
// the stored choice even when it is not, so the player sees where installs would go.
export function driveLetters(bound, chosen) {
  const letter = (v) => typeof v === 'string' && /^[A-Z]$/.test(v);
  const set = new Set((Array.isArray(bound) ? bound : []).filter(letter));
  if (letter(chosen)) set.add(chosen);
  return [...set].sort();
}

// What a retried history entry queues again: the same repair or move that failed, not a plain
// reinstall on the old drive.
export function retryExtra(g) {
  const extra = {};
  if (g && g.repair) extra.repair = true;
  if (g && g.moveTo !== null && g.moveTo !== undefined) extra.moveTo = g.moveTo;
  return extra;
}

export const locationText = (drive) => (drive ? `${drive}:\\QuarnellLibrary` : 'App data library');

// Where the active download really installs: the same drive its install call names.
export const installTarget = (download, delivery) => locationText(installDrive(download, download, delivery));
