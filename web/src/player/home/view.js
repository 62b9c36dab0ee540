// Home: the overview widgets, the Compass card, the three shelves and the starter tiles, the
// Home layout dialog and the Compass dialog. It owns the "homeLayout" and "compass" objects:
// read once, then the live objects are the truth and each change writes the whole object back.
import { SHELVES, DEFAULT_WIDGETS, COMPASS_TIMES, COMPASS_SCOPES, COMPASS_RULES } from '../rules.js';
import { compassRanking, compassDefaults } from './compass.js';
import {
  SPACER,
  shelfOf,
  widgetsOf,
  layoutFlag,
  widgetFigure,
  shelfGames,
  tileIcon,
  tileSubtitle,
  resumeLine,
  starterTiles,
  widgetEarlier,
  widgetRemoved,
  widgetAdded,
  widgetsOffered,
  timeChoices,
  timeLabel,
  timeRead,
  tagChoices,
  monthSeconds,
} from './rules.js';
import { homeTexts } from './texts.js';

const objectOf = (v) => (v && typeof v === 'object' && !Array.isArray(v) ? v : {});
const shortDay = (ms) => new Date(ms).toLocaleDateString(undefined, { month: 'short', day: 'numeric' });

// state: session, pins, recent, added, seconds, view. browse opens the library at a collection;
// artwork and profile are the banner and icon art; journal draws the monthly journal (nothing
// until there is one).
export function createDashboard({
  $,
  read,
  save,
  node,
  wrap,
  btn,
  glyph,
  icon,
  popup,
  panel,
  hide,
  select,
  clock,
  state,
  all,
  details,
  artwork,
  profile,
  label,
  ready,
  formatPlayed,
  recentFirst,
  player,
  browse,
  pick,
  accountDialog,
  go,
  journal = () => {},
}) {
  const { log } = player;
  let layout = objectOf(read('homeLayout', {}));
  let compass = objectOf(read('compass', {}));
  let shelf = shelfOf(layout);
  let pickIndex = 0;

  const saveLayout = () => save('homeLayout', layout);
  const saveCompass = () => save('compass', compass);
  const redraw = () => {
    if (state.view === 'home') renderHome();
  };

  function tile(title, subtitle, iconName, action, extra = '', game = null) {
    const b = btn('', action, `tile lit ${extra}`.trim());
    if (game) b.append(artwork(game));
    if (extra.split(' ').includes('special')) b.append(icon('pad', 'ghost'));
    b.append(
      icon(iconName, 'symbol'),
      icon('external', 'corner'),
      wrap('tileText', node('strong', '', title), node('small', '', subtitle)),
    );
    return b;
  }

  function overview(games) {
    const row = $('homeStats');
    row.replaceChildren();
    const widgets = widgetsOf(layout);
    row.hidden = !games.length || !layoutFlag(layout, 'overview', true) || !widgets.length;
    if (row.hidden) return;
    const ctx = {
      log,
      seconds: state.seconds,
      pins: state.pins,
      formatPlayed,
      month: monthSeconds(log.sessions(), games, clock.now()),
    };
    for (const name of widgets) {
      const w = widgetFigure(name, games, ctx);
      if (name === 'Journal') {
        row.append(
          btn(homeTexts.journal, () => player.showJournal(), 'toJournal', 'calendar', homeTexts.monthlyJournal),
        );
        continue;
      }
      const open = w.journal
        ? () => player.showJournal()
        : w.history
          ? () => player.showHistory()
          : () => browse(w.collection);
      const b = btn('', open, 'summaryStat', '', homeTexts.view(name === 'Games' ? homeTexts.allGames : name));
      b.append(node('strong', '', w.figure), node('small', '', name));
      row.append(b);
    }
  }

  function rankingNow(games) {
    return compassRanking(games, log, compassDefaults(compass), state.recent, ready, clock.now());
  }

  function drawCard() {
    const card = $('compass');
    card.replaceChildren();
    const games = all();
    card.hidden = !games.length || !layoutFlag(layout, 'compass', true);
    if (card.hidden) return;
    const picks = rankingNow(games);
    const tools = wrap('pair compassTools');
    if (picks.length > 1) {
      tools.append(
        glyph('shuffle', homeTexts.anotherPick, () => {
          pickIndex = (pickIndex + 1) % picks.length;
          drawCard();
        }),
      );
    }
    tools.append(glyph('settings', homeTexts.tune, () => compassDialog()));
    card.append(wrap('compassHead', icon('compass'), node('strong', '', homeTexts.compass), tools));
    if (!picks.length) {
      card.append(
        btn(homeTexts.adjust, () => compassDialog(), 'link', 'arrow'),
        node('p', 'compassNote', homeTexts.noPick),
      );
      return;
    }
    const p = picks[pickIndex % picks.length];
    const why = p.reasons.join(SPACER);
    const reasons = node('small', 'compassWhy', why);
    reasons.title = why;
    const level = node('small', 'matchLevel', homeTexts.confidence(p.confidence));
    level.title = homeTexts.confidenceTip;
    const b = btn('', () => details(p.game), 'compassGame');
    b.title = homeTexts.view(p.game.title);
    b.append(
      profile(p.game),
      wrap('compassText', node('strong', 'truncate', p.game.title), reasons, level),
      icon('right'),
    );
    card.append(b);
  }

  function shelfBar() {
    const bar = $('shelves');
    bar.replaceChildren(
      ...SHELVES.map((name, i) => {
        const b = btn(
          name,
          (event) => {
            shelf = name;
            redraw();
            if (event && event.detail === 0) bar.children[i].focus({ preventScroll: true });
          },
          'homeShelf',
        );
        b.setAttribute('aria-pressed', String(name === shelf));
        return b;
      }),
    );
  }

  function emptyShelf() {
    const box =
      shelf === 'Continue'
        ? [
            icon('clock'),
            node('p', '', homeTexts.continueEmpty),
            btn(homeTexts.library, () => browse('All games'), 'link', 'arrow'),
          ]
        : [icon('plus'), node('p', '', homeTexts.addedEmpty), btn(homeTexts.addGame, () => pick(), 'link', 'arrow')];
    return wrap('emptyShelf', ...box);
  }

  function shelfTiles(games) {
    const ctx = {
      pins: state.pins,
      recent: state.recent,
      added: state.added,
      seconds: state.seconds,
      recentFirst,
      label,
      formatPlayed,
      date: shortDay,
      log,
    };
    const tiles = shelfGames(shelf, games, ctx).map((g) => {
      const t = tile(g.title, tileSubtitle(shelf, g, ctx), tileIcon(g), () => details(g), 'real', g);
      if (shelf === 'Continue') {
        const line = resumeLine(log.data(g.id));
        if (line) {
          const small = node('small', 'resumeOnTile', line);
          small.title = line;
          t.querySelector('.tileText').append(small);
        }
      }
      return t;
    });
    if (shelf === 'Quick launch') {
      if (tiles.length < 3)
        tiles.push(tile(homeTexts.addAGame, homeTexts.addAGameSub, 'plus', () => pick(), 'special'));
      if (tiles.length < 3)
        tiles.push(tile(homeTexts.myLibrary, homeTexts.myLibrarySub, 'library', () => browse('All games')));
    } else if (!tiles.length) {
      return [emptyShelf()];
    }
    return tiles;
  }

  function home() {
    const games = all();
    overview(games);
    drawCard();
    const empty = !games.length;
    $('home').classList.toggle('slimHome', layoutFlag(layout, 'compact', false));
    $('dockTitle').hidden = !empty;
    $('shortcut').hidden = empty;
    $('shelves').hidden = empty;
    if (empty) return false;
    shelfBar();
    const tiles = shelfTiles(games);
    tiles.forEach((t, i) => t.style.setProperty('--i', String(i)));
    $('tiles').replaceChildren(...tiles);
    return true;
  }

  function renderHome() {
    if (home()) return;
    const session = state.session;
    const made = {
      add: () => tile(homeTexts.addAGame, homeTexts.addAGameSub, 'plus', () => pick(), 'special'),
      connect: () => tile(homeTexts.connect, homeTexts.connectSub, 'link', () => accountDialog()),
      store: () => tile(homeTexts.browseStore, homeTexts.browseStoreSub, 'bag', () => go('store')),
      account: () =>
        tile(homeTexts.myAccount, session.name || homeTexts.accountSettings, 'user', () => accountDialog()),
    };
    const tiles = starterTiles(session.connected).map((k) => made[k]());
    tiles.forEach((t, i) => t.style.setProperty('--i', String(i)));
    $('tiles').replaceChildren(...tiles);
  }

  function toggleSwitch(text, name, fallback) {
    const b = btn(
      text,
      () => {
        layout[name] = !layoutFlag(layout, name, fallback);
        saveLayout();
        b.setAttribute('aria-checked', String(layout[name]));
        redraw();
      },
      'setting',
    );
    b.setAttribute('role', 'switch');
    b.setAttribute('aria-checked', String(layoutFlag(layout, name, fallback)));
    b.append(node('span', 'toggle'));
    return b;
  }

  function widgetEditor(box) {
    const list = widgetsOf(layout);
    const change = (next) => {
      layout.widgets = next;
      saveLayout();
      redraw();
      widgetEditor(box);
    };
    const rows = list.map((name, i) => {
      const up = glyph('up', homeTexts.earlier(name), () => change(widgetEarlier(list, name)));
      up.disabled = i === 0;
      return wrap(
        'widgetRow',
        node('span', '', name),
        up,
        glyph('close', homeTexts.remove(name), () => change(widgetRemoved(list, name))),
      );
    });
    const offered = widgetsOffered(list).map((name) =>
      btn(name, () => change(widgetAdded(list, name)), 'widgetAdd', 'plus'),
    );
    box.replaceChildren(
      node('small', 'kicker', homeTexts.widgetsKicker(list.length)),
      ...rows,
      ...(offered.length ? [wrap('pair widgetOffer', ...offered)] : []),
      btn(homeTexts.restoreWidgets, () => change(DEFAULT_WIDGETS.slice()), 'link'),
    );
  }

  function customize() {
    popup(homeTexts.homeLayout, 'homeLayout');
    const shelfSelect = select(homeTexts.defaultShelf, SHELVES, shelfOf(layout), (v) => {
      layout.shelf = v;
      shelf = v;
      saveLayout();
      redraw();
    });
    const switches = wrap(
      'settingList',
      toggleSwitch(homeTexts.compassSwitch, 'compass', true),
      toggleSwitch(homeTexts.overviewSwitch, 'overview', true),
      toggleSwitch(homeTexts.compactSwitch, 'compact', false),
    );
    const editor = wrap('widgetEditor');
    widgetEditor(editor);
    panel.append(
      node('small', 'kicker', homeTexts.defaultShelf),
      shelfSelect,
      switches,
      editor,
      node('p', 'muted', homeTexts.layoutNote),
      wrap(
        'pair',
        btn(homeTexts.tune, () => compassDialog(), '', 'compass'),
      ),
    );
  }

  function control(text, el) {
    const l = node('label', 'control');
    l.append(node('small', 'kicker', text), el);
    return l;
  }

  function compassDialog() {
    const work = compassDefaults(compass);
    work.excluded = Array.isArray(work.excluded) ? work.excluded.slice() : [];
    popup(homeTexts.dialogTitle, 'finder');
    const games = all();
    const tags = tagChoices(games, log, work.tag);
    const sample = wrap('compassSample');
    const hidden = wrap('hiddenGames');
    const drawSample = () => {
      const picks = compassRanking(games, log, work, state.recent, ready, clock.now());
      const first = picks[0];
      const head = wrap('pair', node('strong', '', homeTexts.eligible(picks.length)));
      if (first) head.append(node('small', 'matchLevel', homeTexts.confidence(first.confidence)));
      sample.replaceChildren(
        head,
        node('h3', '', first ? first.game.title : homeTexts.noMatch),
        node('p', 'muted', first ? first.reasons.join(SPACER) : homeTexts.tryAny),
      );
    };
    const drawHidden = () => {
      hidden.replaceChildren();
      hidden.hidden = !work.excluded.length;
      if (hidden.hidden) return;
      const changed = () => {
        drawHidden();
        drawSample();
      };
      hidden.append(
        wrap(
          'pair',
          node('strong', '', homeTexts.hiddenCount(work.excluded.length)),
          btn(
            homeTexts.showAll,
            () => {
              work.excluded = [];
              changed();
            },
            'link',
          ),
        ),
      );
      for (const g of games.filter((x) => work.excluded.includes(x.id))) {
        hidden.append(
          wrap(
            'pair hiddenGame',
            node('span', 'truncate', g.title),
            btn(
              homeTexts.show,
              () => {
                work.excluded = work.excluded.filter((id) => id !== g.id);
                changed();
              },
              'link',
            ),
          ),
        );
      }
    };
    const set = (name, value) => {
      work[name] = value;
      drawSample();
    };
    const controls = wrap(
      'compassControls',
      control(
        homeTexts.timeAvailable,
        select(
          homeTexts.timeAvailable,
          timeChoices(COMPASS_TIMES, work.minutes).map(timeLabel),
          timeLabel(work.minutes),
          (v) => set('minutes', timeRead(v)),
        ),
      ),
      control(
        homeTexts.chooseFrom,
        select(homeTexts.chooseFrom, COMPASS_SCOPES, work.scope, (v) => set('scope', v)),
      ),
      control(
        homeTexts.priority,
        select(homeTexts.priority, COMPASS_RULES, work.rule || 'Balanced', (v) => set('rule', v)),
      ),
    );
    if (tags.length) {
      controls.append(
        control(
          homeTexts.mood,
          select(homeTexts.mood, [homeTexts.allTags, ...tags], work.tag || homeTexts.allTags, (v) =>
            set('tag', v === homeTexts.allTags ? '' : v),
          ),
        ),
      );
    }
    drawSample();
    drawHidden();
    panel.append(
      node('p', '', homeTexts.rulesText),
      controls,
      sample,
      node('p', 'muted', homeTexts.confidenceNote),
      hidden,
      wrap(
        'pair end',
        btn(homeTexts.reset, () => {
          compass = { excluded: work.excluded.slice() };
          saveCompass();
          pickIndex = 0;
          redraw();
          compassDialog();
        }),
        btn(
          homeTexts.savePrefs,
          () => {
            compass = work;
            saveCompass();
            pickIndex = 0;
            hide();
            redraw();
          },
          'main',
          'check',
        ),
      ),
    );
  }

  function exclusionButton(game) {
    const hiddenNow = () => Array.isArray(compass.excluded) && compass.excluded.includes(game.id);
    const b = btn(
      '',
      () => {
        const list = Array.isArray(compass.excluded) ? compass.excluded : [];
        compass.excluded = hiddenNow() ? list.filter((id) => id !== game.id) : [...list, game.id];
        saveCompass();
        pickIndex = 0;
        relabel();
      },
      'exclusion',
      'compass',
    );
    const text = node('span');
    b.append(text);
    const relabel = () => {
      text.textContent = hiddenNow() ? homeTexts.unhide : homeTexts.hide;
      b.setAttribute('aria-pressed', String(hiddenNow()));
    };
    relabel();
    return b;
  }

  return {
    home,
    renderHome,
    customize,
    compassDialog,
    exclusionButton,
    journal: (el, back) => journal(el, back),
    preferences: () => ({ homeLayout: layout, compass }),
    restore(profile) {
      layout = objectOf(profile.homeLayout);
      compass = objectOf(profile.compass);
      shelf = shelfOf(layout);
      pickIndex = 0;
    },
  };
}
