// The active download's meter: its figures, bar and buttons, and the speed line, redrawn on
// every progress poll without redrawing the view.
import { downloadTexts } from './texts.js';
import { phaseLabel, wholePercent, formatBytes, formatSpeed, formatEta, partsLine } from './rules.js';

export function meterFields(p, cancelling) {
  const pct = Math.min(100, p.percent);
  return {
    percent: pct,
    percentText: `${wholePercent(pct)}%`,
    phase: phaseLabel(p.phase) + (p.paused ? downloadTexts.partialKept : ''),
    bytes: p.bytesTotal > 0 ? `${formatBytes(p.bytesDone)} of ${formatBytes(p.bytesTotal)}` : formatBytes(p.bytesDone),
    speed: p.paused ? downloadTexts.paused : formatSpeed(p.currentSpeedBps),
    avg: formatSpeed(p.avgSpeedBps),
    eta: p.paused ? '—' : formatEta(p.etaSecs),
    parts: partsLine(p),
    cancelDisabled: p.phase === 'extracting' || cancelling,
    pauseDisabled: !['downloading', 'verifying', 'paused'].includes(p.phase) || cancelling,
    paused: p.paused,
  };
}

// Points of the speed line on a canvas of w by h.
export function graphPoints(samples, w, h) {
  if (samples.length < 2) return [];
  const max = Math.max(1, ...samples);
  const n = samples.length;
  return samples.map((v, i) => [(i / (n - 1)) * (w - 4) + 2, h - 4 - (v / max) * (h - 12)]);
}

function drawSpeedGraph(ctx) {
  const canvas = ctx.$('speedGraph');
  if (!canvas || !canvas.getContext) return;
  const g = canvas.getContext('2d');
  if (!g) return;
  const w = canvas.width;
  const h = canvas.height;
  g.clearRect(0, 0, w, h);
  const points = graphPoints(ctx.state.speedSamples, w, h);
  if (!points.length) return;
  const colour = ctx.doc.documentElement.style.getPropertyValue('--a').trim() || '#74f4ca';
  g.beginPath();
  points.forEach(([x, y], i) => (i ? g.lineTo(x, y) : g.moveTo(x, y)));
  g.strokeStyle = colour;
  g.lineWidth = 2;
  g.stroke();
  g.lineTo(w - 2, h - 2);
  g.lineTo(2, h - 2);
  g.closePath();
  g.globalAlpha = 0.18;
  g.fillStyle = colour;
  g.fill();
  g.globalAlpha = 1;
}

export function drawDownloadMeter(ctx) {
  const { $, state } = ctx;
  ctx.drawStatus();
  const d = state.activeDownload;
  if (state.view !== 'downloads' || !d || !$('meter')) return;
  const f = meterFields(state.progressNow, Boolean(d.cancelling));
  const text = (id, value) => {
    $(id).textContent = value;
  };
  text('stats', state.progressText);
  $('meter').value = f.percent;
  text('dlPercent', f.percentText);
  text('dlPhase', f.phase);
  text('dlBytes', f.bytes);
  text('dlSpeed', f.speed);
  text('dlAvg', f.avg);
  text('dlEta', f.eta);
  text('dlParts', f.parts);
  $('dlBarFill').style.width = `${f.percent}%`;
  drawSpeedGraph(ctx);
  $('cancel').disabled = f.cancelDisabled;
  const pause = $('pauseActive');
  pause.disabled = f.pauseDisabled;
  pause.replaceChildren(
    ctx.icon(f.paused ? 'play' : 'pause'),
    ctx.doc.createTextNode(f.paused ? downloadTexts.resume : downloadTexts.pause),
  );
}
