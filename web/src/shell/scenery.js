// The page's look follows the time of day: the Home clock, the period's scene and accent, the
// appearance preferences on the document, the wallpaper with its fallback, and the scenery mode
// that shows the wallpaper alone. A newer wallpaper request always wins over an older one.
import { pageTexts } from '../base/texts.js';
import {
  sceneList,
  accentNames,
  periodOfHour,
  nextPeriod,
  hourLabel,
  themeChoice,
  accentValue,
  wallpaper,
  scheduleText,
  spanText,
  clockFace,
  dateText,
  densityOf,
  fontScaleOf,
} from './periods.js';
import { localTime } from '../base/clock.js';
import { isStill } from '../base/dom.js';

// services: the kit ($, node, icon, notice, guarded, modal), doc, win, prefs and save, state,
// clock, fx and the day's periods.
export function createScenery(services) {
  const { $, node, doc, prefs, state, clock, notice, save, fx } = services;
  const body = doc.body;
  let livePeriod = null;
  let previewPeriod = null;
  let scenery = false;

  const still = () => isStill(doc);
  const sky = createSky({ $, node, clock, still });

  function setField(id, text) {
    const el = $(id);
    const before = el.textContent;
    if (before === text) return;
    el.textContent = text;
    // A digit turns over only from one shown before, and only where it is seen: the first fill
    // and a hidden Home would tick frames for nothing.
    if (!still() && before && text && !$('home').hidden) riseField(el);
  }

  function tickClock(force = false) {
    const now = localTime(clock);
    const period = periodOfHour(now.getHours());
    if (force || period !== livePeriod) {
      livePeriod = period;
      applyAppearance();
    }
    $('clock').hidden = prefs.clock === false;
    const face = clockFace(now, Boolean(prefs.h12));
    setField('hour', face.hour);
    setField('minute', face.minute);
    $('ampm').textContent = face.ampm;
    drawDate(services, dateText(now), (previewPeriod || livePeriod).icon);
  }

  function applyAppearance() {
    const choice = themeChoice(prefs, livePeriod, previewPeriod);
    applyDocument(doc, prefs, choice);
    fx.update();
    sky.want(choice.scene);
    const h12 = Boolean(prefs.h12);
    drawLiveTheme(services, livePeriod, h12);
    drawSceneLabel(services, choice.period, previewPeriod, h12);
  }

  const inert = () => [doc.querySelector('header nav'), $('cluster'), $('dock'), doc.querySelector('footer')];

  // Scenery mode starts only on Home, but it always ends: the regions it made inert come back
  // whatever view the page is on by then.
  function setScenery(on) {
    if (on && state.view !== 'home') return;
    scenery = Boolean(on);
    if (!scenery) previewPeriod = null;
    applyAppearance();
    body.classList.toggle('scenic', scenery);
    for (const el of inert()) el.inert = scenery;
    $('sceneTools').hidden = !scenery;
    $(scenery ? 'exitScene' : 'panorama').focus({ preventScroll: true });
  }

  function stepScene(step) {
    if (prefs.autoTheme) {
      previewPeriod = nextPeriod(previewPeriod || livePeriod || periodOfHour(localTime(clock).getHours()), step);
      applyAppearance();
      tickClock();
      return;
    }
    const n = sceneList.length;
    const at = Number.isInteger(prefs.scene) && prefs.scene >= 0 && prefs.scene < n ? prefs.scene : 0;
    setPref('scene', (((at + step) % n) + n) % n);
  }

  // A preference change is stored and shown at once.
  function setPref(field, value) {
    prefs[field] = value;
    save('prefs', prefs);
    tickClock(true);
  }

  function keepScene() {
    if (!previewPeriod) return;
    prefs.scene = sceneList.indexOf(previewPeriod.scene);
    prefs.accent = Math.max(0, accentNames.indexOf(previewPeriod.accent));
    prefs.autoTheme = false;
    save('prefs', prefs);
    setScenery(false);
    notice(pageTexts.themeSaved);
  }

  const wire = () => wireScenery(services, { shown: () => scenery, setScenery, stepScene, keepScene });

  return {
    tickClock,
    appearance: () => tickClock(true),
    applyAppearance,
    showScene: sky.showScene,
    drawSky: sky.drawSky,
    setScenery,
    stepScene,
    wire,
    setPref,
    get scenery() {
      return scenery;
    },
    get livePeriod() {
      return livePeriod;
    },
    setPreview(period) {
      previewPeriod = period;
    },
  };
}

// The scenery buttons, and F11 with the arrows and Escape on Home (before any other key handler).
function wireScenery({ $, win, guarded, modal, state }, { shown, setScenery, stepScene, keepScene }) {
  function onKey(e) {
    if (modal.open || !$('couch').hidden || state.view !== 'home') return;
    const scenery = shown();
    let handled = true;
    if (e.key === 'F11') setScenery(!scenery);
    else if (scenery && e.key === 'ArrowLeft') stepScene(-1);
    else if (scenery && e.key === 'ArrowRight') stepScene(1);
    else if (scenery && e.key === 'Escape') setScenery(false);
    else handled = false;
    if (handled) {
      e.preventDefault();
      e.stopImmediatePropagation();
    }
  }

  const on = (id, fn) => $(id).addEventListener('click', guarded(fn));
  on('prev', () => stepScene(-1));
  on('next', () => stepScene(1));
  on('panorama', () => setScenery(true));
  on('exitScene', () => setScenery(false));
  on('keepScene', keepScene);
  win.addEventListener('keydown', onKey, true);
}

// The date under the clock with the period's icon, redrawn only when either changes.
function drawDate({ $, node, icon }, text, iconName) {
  const date = $('date');
  const key = `${text}|${iconName}`;
  if (date.dataset.date !== key) {
    date.dataset.date = key;
    date.replaceChildren(icon(iconName), node('span', '', text));
  }
}

function riseField(el) {
  el.animate(
    [
      { opacity: 0.4, transform: 'translateY(-5px)' },
      { opacity: 1, transform: 'none' },
    ],
    {
      duration: 430,
      easing: 'cubic-bezier(.22,.82,.22,1)',
    },
  );
}

// The accent, text size, density and card size on the document, and the scene it shows.
function applyDocument(doc, prefs, choice) {
  const body = doc.body;
  const root = doc.documentElement.style;
  root.setProperty('--a', accentValue(prefs, choice.accent));
  root.setProperty('--font-scale', String(fontScaleOf(prefs)));
  const density = densityOf(prefs);
  body.dataset.density = density;
  body.dataset.cardSize = prefs.cardSize || 'medium';
  if (body.dataset.scene !== choice.scene) {
    body.dataset.scene = choice.scene;
    for (const img of doc.querySelectorAll('img[data-wallpaper]')) {
      img.dataset.picture = wallpaper(choice.scene);
      if (img.getAttribute('src')) img.src = img.dataset.picture;
    }
  }
  body.classList.toggle('compact', Boolean(prefs.compact) || density === 'compact');
}

// The live period's name, its schedule on the theme button, and the settings' timeline of the day.
function drawLiveTheme({ $, doc, prefs, dayPeriods }, livePeriod, h12) {
  const live = $('liveTheme');
  live.hidden = !prefs.autoTheme;
  live.textContent = livePeriod ? livePeriod.title : '';
  if (!livePeriod) return;
  const schedule = scheduleText(livePeriod, h12);
  $('theme').title = prefs.autoTheme ? schedule : pageTexts.customize;
  const line = $('schedule');
  if (!line) return;
  line.textContent = schedule;
  for (const entry of doc.querySelectorAll('[data-period]')) {
    const p = dayPeriods.find((d) => d.title === entry.dataset.period);
    if (!p) continue;
    if (p === livePeriod) entry.setAttribute('aria-current', 'time');
    else entry.removeAttribute('aria-current');
    const small = entry.querySelector('small');
    if (small) small.textContent = hourLabel(p.start, h12);
  }
}

// Scenery mode's label of the period that governs the look, and its keep and exit buttons.
function drawSceneLabel({ $, node, icon }, governing, previewPeriod, h12) {
  const label = $('sceneLabel');
  label.hidden = !governing;
  $('keepScene').hidden = !previewPeriod;
  $('exitScene').textContent = previewPeriod ? pageTexts.backToLive : pageTexts.exitScenery;
  if (governing) {
    label.replaceChildren(
      icon(governing.icon),
      node('strong', '', governing.title),
      node('small', '', spanText(governing, h12, Boolean(previewPeriod))),
    );
  } else {
    label.replaceChildren();
  }
}

// Home's sky: the wallpaper of the wanted scene, faded in over the last one once it decodes, with
// the summit as the fallback. Only Home shows the sky, so its picture is fetched and decoded once
// Home is drawn.
function createSky({ $, node, clock, still }) {
  let lastAsked = '';
  let loads = 0;
  let skyShown = false;
  let wanted = '';
  let drawnFor = '';

  function showScene(name) {
    if (name === lastAsked) return;
    lastAsked = name;
    const token = ++loads;
    const sky = $('sky');
    const last = sky.lastElementChild;
    if (last && last.dataset.image === name) return;
    const img = node('img');
    img.alt = '';
    img.dataset.image = name;
    img.src = wallpaper(name);
    img.decode().then(
      () => {
        if (token !== loads) return;
        if (still()) {
          sky.replaceChildren(img);
          return;
        }
        while (sky.children.length > 1) sky.firstElementChild.remove();
        sky.append(img);
        clock.setTimeout(() => {
          if (sky.lastElementChild === img) sky.replaceChildren(img);
        }, 1000);
      },
      () => {
        if (token !== loads) return;
        if (name !== 'summit') showScene('summit');
      },
    );
  }

  function want(scene) {
    wanted = scene;
    if (skyShown) {
      drawnFor = wanted;
      showScene(wanted);
    }
  }

  function drawSky(on) {
    skyShown = on;
    if (!on || drawnFor === wanted) return;
    drawnFor = wanted;
    showScene(wanted);
  }

  return { showScene, drawSky, want };
}
