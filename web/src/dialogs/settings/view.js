// The settings dialog: Appearance and Controls in one dialog, every change stored at once through
// setPref (which redraws the look), and the way into the backups dialog. There is no Save button.
import { settingsTexts } from './texts.js';
import {
  DENSITIES,
  CARD_SIZES,
  CHANNELS,
  TEXT_SIZE,
  shownChoice,
  shownChannel,
  textSizeOf,
  customAccentOf,
  SHORTCUTS,
  VERSION,
} from './rules.js';
import {
  sceneList,
  sceneLabels,
  accentColors,
  accentNames,
  dayPeriods,
  accentOf,
  wallpaper,
  shownIndex,
} from '../../shell/periods.js';

// services: the kit (doc, node, wrap, icon, btn, select, popup, panel, hide), state, prefs and
// setPref, fx, scenery, dashboard, update, health, tour, deliverySettings, backups, go and render.
export function createSettings(services) {
  const ctx = { ...services, focus: (el) => el && el.focus({ preventScroll: true }) };

  function settingsDialog(appearance = false) {
    const { popup, panel, wrap, btn, backups } = ctx;
    popup(appearance ? settingsTexts.customize : settingsTexts.settings, 'settings');
    const tab = (label, on, action) => {
      return btn(label, action, on ? 'chosen' : '');
    };
    panel.append(
      wrap(
        'pair settingsTabs',
        tab(settingsTexts.appearance, appearance, () => settingsDialog(true)),
        tab(settingsTexts.controls, !appearance, () => settingsDialog(false)),
        btn(settingsTexts.backups, () => backups.open(() => settingsDialog(appearance)), '', 'folder'),
      ),
    );
    if (appearance) drawAppearance(ctx);
    else drawControls(ctx);
  }
  ctx.settingsDialog = settingsDialog;

  return { settingsDialog };
}

function toggle({ btn, node, prefs, setPref }, label, field, after) {
  const b = btn(
    '',
    () => {
      setPref(field, !prefs[field]);
      b.setAttribute('aria-checked', String(Boolean(prefs[field])));
      if (after) after();
    },
    'setting',
  );
  b.setAttribute('role', 'switch');
  b.setAttribute('aria-checked', String(Boolean(prefs[field])));
  b.append(node('span', '', label), node('span', 'toggle'));
  return b;
}

function section({ wrap, node }, title, ...children) {
  return wrap('settingsSection', node('h3', '', title), ...children);
}

function row({ wrap, node }, label, control, line = '') {
  const text = wrap('settingText', node('span', '', label));
  if (line) text.append(node('small', '', line));
  return wrap('settingRow', text, control);
}

function drawAppearance(ctx) {
  const { panel, wrap, btn, prefs, dashboard, scenery } = ctx;
  panel.append(timingSwitch(ctx));

  if (prefs.autoTheme) panel.append(section(ctx, settingsTexts.previewDay, timeline(ctx)));
  else {
    panel.append(
      section(ctx, settingsTexts.wallpaper, scenes(ctx)),
      section(ctx, settingsTexts.accentColor, swatches(ctx)),
    );
  }

  panel.append(
    wrap(
      'settingList',
      btn(settingsTexts.homeLayout, () => dashboard.customize(), '', 'grid'),
      toggle(ctx, settingsTexts.showClock, 'clock'),
      toggle(ctx, settingsTexts.h12, 'h12'),
      toggle(ctx, settingsTexts.ambient, 'ambient'),
      toggle(ctx, settingsTexts.compact, 'compact'),
    ),
  );

  panel.append(moreSection(ctx));
  // The refresh writes the periods' start times and marks the live one, now that they exist.
  if (prefs.autoTheme) scenery.appearance();
}

// Follow local time: the switch between the day's periods and a chosen wallpaper and accent.
function timingSwitch({ doc, node, wrap, btn, prefs, setPref, settingsDialog, focus }) {
  const timing = btn(
    '',
    () => {
      setPref('autoTheme', !prefs.autoTheme);
      settingsDialog(true);
      focus(doc.getElementById('autoTheme'));
    },
    'setting timing',
  );
  timing.id = 'autoTheme';
  timing.setAttribute('role', 'switch');
  timing.setAttribute('aria-checked', String(Boolean(prefs.autoTheme)));
  const line = node('small', '', settingsTexts.followLocalLine);
  if (prefs.autoTheme) line.id = 'schedule';
  timing.append(wrap('timingText', node('strong', '', settingsTexts.followLocal), line), node('span', 'toggle'));
  return timing;
}

// The custom accent, the density, the card size and the text size.
function moreSection(ctx) {
  const { doc, node, wrap, btn, select, prefs, setPref, settingsDialog, render } = ctx;
  const colour = node('input');
  colour.type = 'color';
  colour.setAttribute('aria-label', settingsTexts.customAccentLabel);
  colour.value = customAccentOf(prefs.accentCustom, doc.documentElement.style.getPropertyValue('--a').trim());
  colour.addEventListener('input', () => setPref('accentCustom', colour.value));
  const reset = btn(
    settingsTexts.reset,
    () => {
      setPref('accentCustom', '');
      settingsDialog(true);
    },
    'link',
  );
  const choice = (label, choices, field) =>
    row(
      ctx,
      label,
      select(label, choices, shownChoice(choices, prefs[field]), (v) => {
        setPref(field, v);
        render();
      }),
    );

  const [size, shown] = textSize(ctx);
  return section(
    ctx,
    settingsTexts.more,
    row(ctx, settingsTexts.customAccent, wrap('pair', colour, reset), settingsTexts.customAccentLine),
    choice(settingsTexts.density, DENSITIES, 'density'),
    choice(settingsTexts.cardSize, CARD_SIZES, 'cardSize'),
    row(ctx, settingsTexts.textSize, wrap('pair', size, shown)),
  );
}

// The text size slider and the percentage beside it.
function textSize({ node, prefs, setPref }) {
  const size = node('input');
  size.type = 'range';
  size.min = String(TEXT_SIZE.min);
  size.max = String(TEXT_SIZE.max);
  size.step = String(TEXT_SIZE.step);
  size.setAttribute('aria-label', settingsTexts.textSizeLabel);
  size.value = String(textSizeOf(prefs.fontScale));
  const shown = node('small', 'rangeValue', settingsTexts.percent(size.value));
  size.addEventListener('input', () => {
    shown.textContent = settingsTexts.percent(size.value);
    setPref('fontScale', Number(size.value));
  });
  return [size, shown];
}

function timeline(ctx) {
  const { node, wrap, icon, btn } = ctx;
  const line = wrap('timeline');
  for (const period of dayPeriods) {
    const b = btn('', () => previewPeriod(ctx, period), 'period', '', settingsTexts.preview(period.title));
    b.dataset.period = period.title;
    b.style.setProperty('--period', accentOf(period.accent));
    const picture = node('img');
    picture.alt = '';
    picture.src = wallpaper(period.scene);
    b.append(wrap('periodArt', picture, icon('check')), node('strong', '', period.title), node('small', ''));
    line.append(b);
  }
  return line;
}

function previewPeriod({ state, go, hide, scenery }, period) {
  if (state.view !== 'home') go('home');
  else hide();
  scenery.setPreview(period);
  scenery.setScenery(true);
  scenery.tickClock();
}

function scenes({ node, wrap, icon, btn, panel, prefs, setPref, settingsDialog, focus }) {
  const chosen = shownIndex(sceneList, prefs.scene);
  const picker = wrap('picker');
  sceneList.forEach((name, i) => {
    const on = i === chosen;
    const b = btn(
      '',
      () => {
        setPref('scene', i);
        settingsDialog(true);
        focus(panel.querySelector('.scene.chosen'));
      },
      on ? 'scene chosen' : 'scene',
      '',
      settingsTexts.sceneTip(sceneLabels[i]),
    );
    b.setAttribute('aria-pressed', String(on));
    const picture = node('img');
    picture.alt = sceneLabels[i];
    picture.src = wallpaper(name);
    b.append(picture);
    if (on) b.append(icon('check'));
    picker.append(b);
  });
  return picker;
}

function swatches({ wrap, icon, btn, panel, prefs, setPref, settingsDialog, focus }) {
  const chosen = shownIndex(accentColors, prefs.accent);
  const pair = wrap('pair swatches');
  accentColors.forEach((colour, i) => {
    const on = i === chosen;
    const b = btn(
      '',
      () => {
        setPref('accent', i);
        settingsDialog(true);
        focus(panel.querySelector('.swatch[aria-pressed="true"]'));
      },
      'swatch',
      '',
      accentNames[i],
    );
    b.style.setProperty('--swatch', colour);
    b.setAttribute('aria-pressed', String(on));
    if (on) b.append(icon('check'));
    pair.append(b);
  });
  return pair;
}

function drawControls(ctx) {
  const { node, wrap, btn, panel, fx, health, tour } = ctx;
  panel.append(
    wrap(
      'settingList',
      toggle(ctx, settingsTexts.reduce, 'reduce'),
      toggle(ctx, settingsTexts.sound, 'sound'),
      toggle(ctx, settingsTexts.pad, 'pad', () => fx.monitor()),
    ),
    wrap(
      'pair',
      btn(settingsTexts.health, () => health.health(), '', 'health'),
      btn(settingsTexts.tour, () => tour.open(), '', 'compass'),
    ),
    downloadsSection(ctx),
    updatesSection(ctx),
    node('p', 'padHint', settingsTexts.padHint),
    section(
      ctx,
      settingsTexts.shortcuts,
      wrap(
        'shortcutList',
        ...SHORTCUTS.map(([name, keys]) => wrap('shortcut', node('small', '', name), node('kbd', '', keys))),
      ),
    ),
    node('small', 'version muted', settingsTexts.version(VERSION)),
  );
}

function downloadsSection(ctx) {
  const { node, wrap, btn, hide, go, deliverySettings } = ctx;
  return section(
    ctx,
    settingsTexts.downloads,
    wrap(
      'pair',
      btn(settingsTexts.delivery, () => deliverySettings(), '', 'download'),
      btn(
        settingsTexts.openDownloads,
        () => {
          hide();
          go('downloads');
        },
        '',
        'download',
      ),
    ),
    node('small', 'muted', settingsTexts.downloadsNote),
  );
}

function updatesSection(ctx) {
  const { node, wrap, btn, select, prefs, setPref, update } = ctx;
  return section(
    ctx,
    settingsTexts.updates,
    row(
      ctx,
      settingsTexts.channel,
      select(settingsTexts.channel, CHANNELS, shownChannel(prefs.updateChannel), (v) =>
        setPref('updateChannel', v.toLowerCase()),
      ),
    ),
    wrap(
      'pair',
      btn(settingsTexts.checkUpdates, () => update.checkForUpdate(true), '', 'refresh'),
      btn(settingsTexts.rollBack, () => update.confirmRollback(), '', 'left'),
    ),
    node('small', 'muted', settingsTexts.updatesNote),
  );
}
