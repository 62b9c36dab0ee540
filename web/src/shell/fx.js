// Ambient motion and physical input: the wind over the scene, the interface tones, the click
// ripple and the spark burst, spatial focus with the arrow keys, and the gamepad poll.
// Reduced motion (the system's setting or the user's) is the body class "still", which the style
// sheet and every animation call honour; the wind does not run at all then.
import {
  ARROWS,
  spatialPick,
  standardPad,
  connectedCount,
  padAction,
  padStep,
  windRuns,
  padWatched,
} from './fx-rules.js';

export function reducedMotion(systemReduce, prefs) {
  return Boolean(systemReduce) || Boolean(prefs.reduce);
}

const PARTICLES = 78;
const FOREGROUND = 14;
const FRAME_MS = 31;
const MAX_STEP_S = 0.07;
const POLL_MS = 60;
const TAU = Math.PI * 2;

const LEAF = 'M0 11L-1 5 -7 6 -5 3 -12 0 -7 -1 -9 -6 -3 -3 0 -12 3 -3 8 -6 7 -1 12 0 5 3 7 6 1 5Z';
const PETAL = 'M0 9 C-9 4 -8 -9 -2 -8 L0 -5 L2 -8 C9 -9 8 4 0 9Z';
const SPARKLE = 'M0 -7 Q.5 -.8 5 0 Q.5 .8 0 7 Q-.5 .8 -5 0 Q-.5 -.8 0 -7';

const MOTES = {
  summit: '#ffd696',
  world0: '#9dd6ff',
  world1: '#ff9985',
  world2: '#ffffac',
  morning: '#ffdddf',
  noon: '#fffdeb',
  evening: '#ffc56f',
  night: '#e5efff',
};
const MOTE = '#ffedca';

const RIPPLED = ['tile', 'main', 'game', 'scene', 'swatch', 'bare'];
const LEADS = ['tile', 'selected', 'main'];

export function createFx({ doc, win, prefs, clock, navigation }) {
  const body = doc.body;
  const wind = createWind({ doc, win, prefs });
  const { update, measure } = wind;
  const tone = createTone(win, prefs);
  const moveFocus = (direction) => focusToward(doc, direction, tone);
  const { monitor, polling, watching } = createPad({ doc, win, prefs, clock, navigation, moveFocus });

  function onClick(e) {
    const button = e.target && e.target.closest ? e.target.closest('button') : null;
    if (!button) return;
    tone(button.classList.contains('main') ? 698 : 440);
    if (wind.still() || !RIPPLED.some((c) => button.classList.contains(c))) return;
    ripple(doc, win, button, e);
  }

  function burst(el) {
    if (wind.still() || !el || !el.getBoundingClientRect) return;
    sparks(doc, el);
  }

  function onKey(e) {
    const direction = ARROWS[e.key];
    if (!direction || e.defaultPrevented || e.ctrlKey || e.altKey || e.metaKey) return;
    const target = e.target;
    if (target && target.closest && target.closest('input, textarea, select')) return;
    e.preventDefault();
    moveFocus(direction);
  }

  function onPointer(e) {
    body.classList.remove('pad');
    if (wind.still()) return;
    wind.lean(e.clientX, e.clientY);
    const lit = e.target && e.target.closest ? e.target.closest('.lit') : null;
    if (lit) {
      const r = lit.getBoundingClientRect();
      lit.style.setProperty('--x', `${e.clientX - r.left}px`);
      lit.style.setProperty('--y', `${e.clientY - r.top}px`);
    }
  }

  if (wind.query) wind.query.addEventListener('change', update);
  doc.addEventListener('visibilitychange', update);
  win.addEventListener('resize', measure);
  doc.addEventListener('pointermove', onPointer, { passive: true });
  doc.addEventListener('click', onClick, true);
  win.addEventListener('keydown', onKey);
  doc.addEventListener('animationstart', (e) => {
    if (e.animationName === BEAT) keepOneBeat(doc);
  });

  return { update, tone, burst, monitor, polling, watching };
}

// The wind: particles drifting over Home or over a banner that hosts the canvas, drawn on the
// display's frames while it can be seen, leaning with the pointer.
function createWind({ doc, win, prefs }) {
  const body = doc.body;
  const query = win.matchMedia ? win.matchMedia('(prefers-reduced-motion: reduce)') : null;
  const canvas = doc.getElementById('wind');
  const ctx = canvas && canvas.getContext ? canvas.getContext('2d') : null;
  const Path = win.Path2D;
  const shapes = Path ? { leaf: new Path(LEAF), petal: new Path(PETAL), sparkle: new Path(SPARKLE) } : null;
  const particles = makeParticles();

  let still = false;
  let frameId = 0;
  let lastDrawn = 0;
  let width = 0;
  let height = 0;
  // Where the pointer is, from the window's centre: -0.5 to 0.5 across and down.
  const pointer = { x: 0, y: 0 };

  const isStill = () => reducedMotion(query && query.matches, prefs);

  // The canvas takes its place's size once that is laid out (a resize observation comes after
  // layout and before paint), so a redraw never lays the page out to measure it.
  const placeWatch = win.ResizeObserver ? new win.ResizeObserver(() => measure()) : null;
  let watched = null;
  function size() {
    if (!canvas) return;
    if (!placeWatch) {
      measure();
      return;
    }
    if (watched === canvas.parentNode) return;
    watched = canvas.parentNode;
    placeWatch.disconnect();
    placeWatch.observe(watched);
  }

  function measure() {
    if (!canvas) return;
    const inBody = canvas.parentNode === body;
    const w = Math.max(0, Math.round(inBody ? win.innerWidth : canvas.parentNode.clientWidth));
    const h = Math.max(0, Math.round(inBody ? win.innerHeight : canvas.parentNode.clientHeight));
    if (w !== width || h !== height) {
      width = w;
      height = h;
      canvas.width = w;
      canvas.height = h;
    }
  }

  function stop() {
    if (frameId) win.cancelAnimationFrame(frameId);
    frameId = 0;
    if (ctx && width && height) ctx.clearRect(0, 0, width, height);
  }

  function update() {
    still = isStill();
    body.classList.toggle('still', still);
    if (still) finishAnimations(doc);
    if (!canvas) return;
    const host = findHost(doc);
    if (host) {
      if (canvas.parentNode !== host) host.append(canvas);
    } else if (canvas.parentNode !== body) {
      body.insertBefore(canvas, doc.querySelector('body > header'));
    }
    size();
    const run = windRuns({
      still,
      ambient: prefs.ambient,
      visibility: doc.visibilityState,
      hosted: Boolean(host),
      home: body.classList.contains('home'),
    });
    // A running animation that may go on keeps its frame; views redraw far more often than it stops.
    if (!run || !ctx || !shapes) stop();
    else if (!frameId) {
      lastDrawn = 0;
      frameId = win.requestAnimationFrame(frame);
    }
  }

  // One display frame; draws only every 31 ms and makes no objects (the particles, the shapes
  // and this function are made once).
  function frame(now) {
    frameId = win.requestAnimationFrame(frame);
    if (!width || !height) return; // not laid out yet: the first frame of the page draws no wind
    if (lastDrawn && now - lastDrawn < FRAME_MS) return;
    const dt = lastDrawn ? Math.min(MAX_STEP_S, (now - lastDrawn) / 1000) : 0;
    lastDrawn = now;
    const t = now / 1000;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1;
    ctx.clearRect(0, 0, width, height);
    const scene = body.dataset.scene || '';
    const leafyScene = scene === 'summit' || scene === 'evening' || scene === 'morning';
    for (let i = 0; i < particles.length; i++) {
      const p = particles[i];
      const leafy = p.front && leafyScene;
      blow(p, leafy ? LEAFY_DRIFT : DRIFT[scene] || STILL_AIR, dt);
      const x = p.x * (width + 50) - 25 + 12 * Math.cos(t + p.phase) + pointer.x * p.speed * 14;
      const y = p.y * (height + 50) - 25 + 13 * Math.sin(1.6 * t + p.phase) + pointer.y * p.speed * 11;
      const alpha = Math.max(0, Math.min(1, 8 * p.y, 6 * (0.94 - p.y))) * Math.min(1, 2.5 * p.x);
      if (alpha <= 0) continue;
      if (leafy) drawLeaf(ctx, shapes, scene, p, x, y, t, alpha);
      else drawMote(ctx, shapes, scene, p, x, y, t, alpha);
    }
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1;
  }

  const lean = (clientX, clientY) => leanTo(pointer, win, clientX, clientY);
  return { update, measure, lean, query, still: () => still };
}

function leanTo(pointer, win, clientX, clientY) {
  pointer.x = Math.max(-0.5, Math.min(0.5, clientX / (win.innerWidth || 1) - 0.5));
  pointer.y = Math.max(-0.5, Math.min(0.5, clientY / (win.innerHeight || 1) - 0.5));
}

function makeParticles() {
  const particles = [];
  for (let i = 0; i < PARTICLES; i++) {
    particles.push({
      x: Math.random(),
      y: Math.random(),
      phase: Math.random() * 6,
      speed: 0.3 + Math.random(),
      front: i < FOREGROUND,
    });
  }
  return particles;
}

// Drift across and down the window per second at speed 1: leaves and petals fall with the wind,
// motes rise, night's fall like snow.
const LEAFY_DRIFT = [-0.043, 0.059];
const DRIFT = { night: [-0.018, 0.052], evening: [-0.009, -0.041], noon: [-0.005, -0.004] };
const STILL_AIR = [-0.009, -0.012];

// A particle moves with its drift and comes back in on the other side.
function blow(p, drift, dt) {
  p.x += drift[0] * p.speed * dt;
  p.y += drift[1] * p.speed * dt;
  p.x -= Math.floor(p.x);
  p.y -= Math.floor(p.y);
}

// A leaf (a petal in the morning) turning as it falls.
function drawLeaf(ctx, shapes, scene, p, x, y, t, alpha) {
  const r = p.phase + 2 * Math.sin(t * p.speed) + 0.42 * t;
  const across = 0.77 * p.speed;
  const along = 0.76 * p.speed * Math.cos(2 * t + p.phase);
  const c = Math.cos(r);
  const s = Math.sin(r);
  ctx.setTransform(c * across, s * across, -s * along, c * along, x, y);
  ctx.globalAlpha = alpha;
  if (scene === 'morning') {
    ctx.fillStyle = p.speed > 1 ? '#ffd5de' : '#ffa6bfde';
    ctx.fill(shapes.petal);
  } else {
    ctx.fillStyle = p.speed > 1 ? '#e6532c' : '#ac3723db';
    ctx.fill(shapes.leaf);
  }
}

// A flickering mote with its glow, and at noon a sparkle on the foreground ones.
function drawMote(ctx, shapes, scene, p, x, y, t, faded) {
  const night = scene === 'night';
  const flicker = Math.sin(p.phase + 2 * t * p.speed);
  const alpha = faded * (night ? 0.6 + 0.17 * flicker : 0.45 + 0.4 * flicker);
  if (alpha <= 0) return;
  ctx.fillStyle = MOTES[scene] || MOTE;
  ctx.globalAlpha = alpha;
  if (scene === 'noon' && p.front) {
    ctx.setTransform(p.speed, 0, 0, p.speed, x, y);
    ctx.fill(shapes.sparkle);
  }
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.beginPath();
  ctx.arc(x, y, night ? 2 : 1.65 * p.speed, 0, TAU);
  ctx.fill();
  ctx.globalAlpha = alpha * 0.18;
  ctx.beginPath();
  ctx.arc(x, y, scene === 'evening' ? 6 : 4 * p.speed, 0, TAU);
  ctx.fill();
}

// Every pulse starts on the document's clock, so the colon and the network dot change on the same
// frames: each change costs a whole composited frame, and two beats out of step cost twice that.
const BEAT = 'pulse';
function keepOneBeat(doc) {
  for (const a of doc.getAnimations()) {
    if (a.animationName === BEAT && a.startTime !== 0) a.startTime = 0;
  }
}

function finishAnimations(doc) {
  for (const a of doc.getAnimations()) {
    try {
      a.finish();
    } catch {
      a.cancel(); // an endless animation cannot finish
    }
  }
}

const shown = (doc, id) => {
  const el = doc.getElementById(id);
  return Boolean(el && !el.hidden);
};

// The banner that hosts the wind: the collection's hero, or the store's banner over a scene.
function findHost(doc) {
  if (shown(doc, 'workspace')) {
    const hero = doc.getElementById('workspace').querySelector('.collectionHero');
    if (hero) return hero;
  }
  if (shown(doc, 'shelf') && shown(doc, 'storeHero')) {
    const banner = doc.getElementById('storeHero').querySelector('.storeBanner');
    if (banner && banner.querySelector(':scope > .pixelScene')) return banner;
  }
  return null;
}

// One short tone through an audio context made on first use; silent without the sound
// preference or without audio support.
function createTone(win, prefs) {
  let audio = null;
  return function tone(hz) {
    if (!prefs.sound) return;
    const Context = win.AudioContext || win.webkitAudioContext;
    if (!Context) return;
    try {
      if (!audio) audio = new Context();
      if (audio.state === 'suspended') audio.resume();
      const at = audio.currentTime;
      const osc = audio.createOscillator();
      const gain = audio.createGain();
      osc.frequency.value = hz;
      gain.gain.setValueAtTime(0.025, at);
      gain.gain.exponentialRampToValueAtTime(0.0001, at + 0.14);
      osc.connect(gain).connect(audio.destination);
      osc.start(at);
      osc.stop(at + 0.15);
    } catch {
      // a page without audio stays silent
    }
  };
}

const openDialog = (doc) => {
  const d = doc.getElementById('modal');
  return d && d.open ? d : null;
};

function ripple(doc, win, button, e) {
  const r = button.getBoundingClientRect();
  const keyboard = e.detail === 0 || (e.clientX === 0 && e.clientY === 0);
  const x = keyboard ? r.width / 2 : e.clientX - r.left;
  const y = keyboard ? r.height / 2 : e.clientY - r.top;
  // A static button holds the wave only while it runs; a positioned one holds it as it is.
  const hold = win.getComputedStyle(button).position === 'static';
  if (hold) button.classList.add('rippled');
  const wave = doc.createElement('span');
  wave.className = 'wave';
  wave.setAttribute('aria-hidden', 'true');
  wave.style.left = `${x}px`;
  wave.style.top = `${y}px`;
  button.append(wave);
  const grow = Math.hypot(r.width, r.height) / 8;
  const a = wave.animate(
    [
      { transform: 'scale(0)', opacity: 0.34 },
      { transform: `scale(${grow})`, opacity: 0 },
    ],
    { duration: 500, easing: 'ease-out' },
  );
  const done = () => {
    wave.remove();
    if (hold && !button.querySelector(':scope > .wave')) button.classList.remove('rippled');
  };
  a.onfinish = done;
  a.oncancel = done;
}

// Twelve sparks flying out of the element's centre, inside the open dialog when there is one.
function sparks(doc, el) {
  const r = el.getBoundingClientRect();
  const dialog = openDialog(doc);
  const into = dialog || doc.body;
  let cx = r.left + r.width / 2;
  let cy = r.top + r.height / 2;
  if (dialog) {
    const d = dialog.getBoundingClientRect();
    cx += dialog.scrollLeft - d.left - dialog.clientLeft;
    cy += dialog.scrollTop - d.top - dialog.clientTop;
  }
  for (let i = 0; i < 12; i++) {
    const spark = doc.createElement('span');
    spark.className = dialog ? 'spark inDialog' : 'spark';
    spark.setAttribute('aria-hidden', 'true');
    spark.style.left = `${cx}px`;
    spark.style.top = `${cy}px`;
    into.append(spark);
    const angle = (i * 30 * Math.PI) / 180;
    const a = spark.animate(
      [
        { transform: 'translate(0, 0) scale(1)' },
        { transform: `translate(${48 * Math.cos(angle)}px, ${48 * Math.sin(angle)}px) scale(0)` },
      ],
      { duration: 480, easing: 'ease-out' },
    );
    a.onfinish = () => spark.remove();
    a.oncancel = () => spark.remove();
  }
}

// Spatial focus: what can take the focus, inside the open dialog when there is one.
function candidates(doc) {
  const root = openDialog(doc) || doc;
  const out = [];
  for (const el of root.querySelectorAll('button, input, select')) {
    if (el.disabled) continue;
    if (el.tagName === 'INPUT' && (el.type === 'hidden' || el.hidden)) continue;
    if (!el.offsetWidth) continue;
    if (el.closest('#window, [inert]')) continue;
    out.push(el);
  }
  return out;
}

const centre = (el) => {
  const r = el.getBoundingClientRect();
  return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
};

function focusToward(doc, direction, tone) {
  const list = candidates(doc);
  if (!list.length) return;
  const focused = doc.activeElement;
  const at = list.indexOf(focused);
  if (at < 0) {
    const lead = list.find((el) => LEADS.some((c) => el.classList.contains(c))) || list[0];
    lead.focus();
    return;
  }
  const others = list.filter((el) => el !== focused);
  const i = spatialPick(centre(focused), others.map(centre), direction);
  if (i < 0) return;
  const next = others[i];
  next.focus({ preventScroll: true });
  next.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  tone(325);
}

// The gamepad: one poll every 60 ms while a pad is connected and the player wants the pad.
function createPad({ doc, win, prefs, clock, navigation, moveFocus }) {
  const body = doc.body;
  let pollTimer = 0;
  let pad = null;
  const pads = () => (win.navigator && win.navigator.getGamepads ? win.navigator.getGamepads() : null);

  function act(action) {
    body.classList.add('pad');
    if (action === 'a') {
      const el = doc.activeElement;
      if (el && el.tagName === 'BUTTON' && !el.disabled && !el.closest('#window')) el.click();
    } else if (action === 'b') navigation.back();
    else if (action === 'lb') navigation.stepView(-1);
    else if (action === 'rb') navigation.stepView(1);
    else moveFocus(action);
  }

  function poll() {
    if (!prefs.pad || !doc.hasFocus()) return;
    const action = padAction(standardPad(pads()));
    const next = padStep(pad, action, clock.now());
    pad = next.state;
    if (next.fire) act(action);
  }

  let listening = false;
  function listen(on) {
    if (on === listening) return;
    listening = on;
    const change = on ? 'addEventListener' : 'removeEventListener';
    win[change]('gamepadconnected', monitor);
    win[change]('gamepaddisconnected', monitor);
  }

  function monitor() {
    if (pollTimer) clock.clearInterval(pollTimer);
    pollTimer = 0;
    pad = null;
    const watched = padWatched(prefs);
    listen(watched);
    if (!watched || !connectedCount(pads())) return;
    pollTimer = clock.setInterval(poll, POLL_MS);
  }

  return { monitor, polling: () => pollTimer !== 0, watching: () => listening };
}
