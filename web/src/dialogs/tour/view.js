// The first-run tour: five steps in the page's dialog that gather how to bring in games, the
// scenery, the Compass budget and the first Home shelf, and apply them together at the end.
// Leaving it any other way keeps every earlier preference.
import { tourTexts } from './texts.js';
import { STEPS, pendingChoices, minuteChoices, finishKey, finishedChoices } from './rules.js';
import { timeLabel } from '../../player/home/rules.js';
import { SHELVES, COMPASS_RULES } from '../../player/rules.js';
import { sceneList, sceneLabels, periodOfHour } from '../../shell/periods.js';
import { localTime } from '../../base/clock.js';

// services: the document and the kit (node, wrap, icon, btn, select, popup, panel, modal, hide),
// storage (read, save, has), clock, prefs, dashboard, importer, backups, wallpaper, appearance, go
// and pick.
export function createTour(services) {
  const { popup, modal, hide, read, save, has, clock, prefs, dashboard, importer, backups, appearance, go, pick } =
    services;
  // The step shown, how the player chose to bring in games, and the choices applied at the end.
  const tour = { active: false, step: 0, start: 'later', pending: null };

  const livePeriod = () => periodOfHour(localTime(clock).getHours());
  const stored = () => {
    const { homeLayout, compass } = dashboard.preferences();
    return { homeLayout: homeLayout || {}, compass: compass || {} };
  };

  function open() {
    tour.step = 0;
    tour.start = 'later';
    const { homeLayout, compass } = stored();
    tour.pending = pendingChoices(prefs, compass, homeLayout, read('checkInstalled', null));
    popup('', 'tour');
    tour.active = true;
    draw();
  }

  function end() {
    tour.active = false;
    save('tourComplete', true);
    if (modal.getAttribute('aria-labelledby') === 'tourHeading') modal.removeAttribute('aria-labelledby');
  }

  function skip() {
    if (!tour.active) return;
    end();
    if (!has('checkInstalled')) importer.setAutomatic(false);
  }

  // The kit closes the dialog for the close button, Escape, the backdrop and "Skip tour"; each
  // of them ends the tour as a skip.
  modal.addEventListener('close', () => {
    if (!modal.open) skip();
  });

  async function finish() {
    const choice = tour.start;
    const pending = tour.pending;
    const { homeLayout, compass } = stored();
    const done = finishedChoices(pending, compass, homeLayout);
    end();
    importer.setAutomatic(pending.scan);
    Object.assign(prefs, done.theme);
    save('prefs', prefs);
    dashboard.restore({ homeLayout: done.homeLayout, compass: done.compass });
    save('homeLayout', done.homeLayout);
    save('compass', done.compass);
    hide();
    appearance();
    go('home');
    if (choice === 'scan') importer.open();
    else if (choice === 'pick') await pick();
  }

  function restoreProfile() {
    skip();
    backups.open();
  }

  const ctx = { ...services, tour, livePeriod, restoreProfile, finish };
  const draw = (focusOn = '') => drawStep(ctx, focusOn);
  ctx.draw = draw;

  return { open, skip, active: () => tour.active };
}

function drawStep(ctx, focusOn) {
  const { doc, node, wrap, panel, modal, tour } = ctx;
  const step = tour.step;
  // The step's content scrolls on its own; the progress and the buttons stay put below it.
  const content = wrap('tourScroll', picture(ctx), node('p', 'tourBody', tourTexts.bodies[step]), ...controls(ctx));
  const dots = wrap('tourDots');
  for (let i = 0; i < STEPS; i += 1) dots.append(node('span', i === step ? 'here' : i < step ? 'past' : ''));
  const foot = wrap('tourFoot', wrap('tourProgress', dots, node('small', '', tourTexts.progress(step + 1, STEPS))));
  panel.replaceChildren(content, foot);
  foot.append(stepButtons(ctx));

  modal.setAttribute('aria-labelledby', 'tourHeading');
  content.scrollTop = 0;
  const target = (focusOn && panel.querySelector(focusOn)) || doc.getElementById('tourHeading');
  target.focus({ preventScroll: true });
}

// Back (after the first step), Next or the finish, and Skip tour.
function stepButtons({ wrap, icon, btn, hide, tour, draw, finish }) {
  const last = tour.step === STEPS - 1;
  const next = btn(
    last ? tourTexts.finish[finishKey(tour.start)] : tourTexts.next,
    () => {
      if (last) return finish();
      tour.step += 1;
      draw();
    },
    'main tourNext',
  );
  next.append(icon('right'));
  const buttons = wrap('pair tourButtons');
  if (tour.step > 0) {
    buttons.append(
      btn(
        tourTexts.back,
        () => {
          tour.step -= 1;
          draw();
        },
        'link',
        'left',
      ),
    );
  }
  buttons.append(
    next,
    btn(tourTexts.skip, () => hide(), 'link tourSkip'),
  );
  return buttons;
}

function choiceButton({ node, wrap, icon, btn, draw }, choice, iconName, title, line, chosen, onPick) {
  const b = btn(
    '',
    () => {
      onPick();
      draw(`.tourChoice[data-choice="${choice}"]`);
    },
    'tourChoice',
    iconName,
  );
  b.dataset.choice = choice;
  b.setAttribute('aria-pressed', String(chosen));
  const text = wrap('tourChoiceText', node('strong', '', title), node('small', '', line));
  b.append(text, icon(chosen ? 'check' : 'right'));
  return b;
}

function picture({ doc, node, wrap, wallpaper, tour, livePeriod }) {
  const img = node('img', 'tourPicture');
  img.alt = '';
  img.src = wallpaper(tour.pending.auto ? livePeriod().scene : sceneList[tour.pending.scene]);
  const mark = doc.querySelector('#brand svg');
  const brand = wrap('tourBrand');
  if (mark) brand.append(mark.cloneNode(true));
  brand.append(node('span', '', tourTexts.brand));
  const heading = node('h2', '', tourTexts.headings[tour.step]);
  heading.id = 'tourHeading';
  heading.tabIndex = -1;
  return wrap('tourArt', img, brand, heading);
}

function labelled(node, text, control) {
  const l = node('label', 'control');
  l.append(node('span', '', text), control);
  return l;
}

function controls(ctx) {
  const step = ctx.tour.step;
  if (step === 0) return welcomeControls(ctx);
  if (step === 1) return startControls(ctx);
  if (step === 2) return sceneControls(ctx);
  if (step === 3) return compassControls(ctx);
  return shelfControls(ctx);
}

function welcomeControls({ node, wrap, icon, btn, restoreProfile }) {
  return [
    wrap(
      'tourPoints',
      ...tourTexts.points.map(([name, title, line]) =>
        wrap('tourPoint', icon(name), node('strong', '', title), node('small', '', line)),
      ),
    ),
    btn(tourTexts.restore, restoreProfile, 'link tourRestore', 'folder'),
  ];
}

function startControls(ctx) {
  const { node, wrap, btn, tour } = ctx;
  const pending = tour.pending;
  const scan = btn(
    '',
    () => {
      pending.scan = !pending.scan;
      scan.setAttribute('aria-checked', String(pending.scan));
    },
    'setting',
  );
  scan.setAttribute('role', 'switch');
  scan.setAttribute('aria-checked', String(pending.scan));
  scan.append(node('span', '', tourTexts.checkInstalled), node('span', 'toggle'));
  return [
    wrap(
      'tourChoices',
      ...tourTexts.starts.map(([choice, iconName, title, line]) =>
        choiceButton(ctx, choice, iconName, title, line, tour.start === choice, () => {
          tour.start = choice;
        }),
      ),
    ),
    scan,
  ];
}

function sceneControls({ node, wrap, btn, wallpaper, tour, draw, livePeriod }) {
  const pending = tour.pending;
  const follow = btn(
    tourTexts.followLocal,
    () => {
      pending.auto = !pending.auto;
      draw('.tourFollow');
    },
    'tourFollow',
    'clock',
  );
  follow.setAttribute('aria-pressed', String(pending.auto));
  const line = node('p', 'tourNow', pending.auto ? tourTexts.now(livePeriod().title) : sceneLabels[pending.scene]);
  const scenes = wrap('tourScenes');
  sceneList.forEach((name, i) => {
    const on = !pending.auto && pending.scene === i;
    const b = btn(
      '',
      () => {
        pending.auto = false;
        pending.scene = i;
        draw(`.tourScene[data-scene="${name}"]`);
      },
      'tourScene',
      '',
      sceneLabels[i],
    );
    b.dataset.scene = name;
    b.setAttribute('aria-pressed', String(on));
    const img = node('img');
    img.alt = '';
    img.src = wallpaper(name);
    b.append(img);
    scenes.append(b);
  });
  return [wrap('pair', follow, line), scenes];
}

function compassControls({ node, wrap, icon, select, tour }) {
  const pending = tour.pending;
  const minutes = select(
    tourTexts.timeAvailable,
    minuteChoices(pending.minutes).map((n) => [String(n), timeLabel(n)]),
    String(pending.minutes),
    (v) => {
      pending.minutes = Number(v);
    },
  );
  const rule = select(tourTexts.priorityLabel, COMPASS_RULES, pending.rule, (v) => {
    pending.rule = v;
  });
  return [
    wrap('compassControls', labelled(node, tourTexts.timeAvailable, minutes), labelled(node, tourTexts.priority, rule)),
    wrap('tourHint', icon('clock'), node('small', '', tourTexts.hint)),
  ];
}

function shelfControls(ctx) {
  const pending = ctx.tour.pending;
  return [
    ctx.wrap(
      'tourChoices',
      ...SHELVES.map((shelf, i) =>
        choiceButton(
          ctx,
          String(i),
          tourTexts.shelves[i][0],
          shelf,
          tourTexts.shelves[i][1],
          pending.shelf === shelf,
          () => {
            pending.shelf = shelf;
          },
        ),
      ),
    ),
  ];
}
