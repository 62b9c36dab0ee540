// The game page: hero with banner, the bar with the main action and facts, and the tabs
// Overview, Achievements, Notes and Manage. The same page without the library's parts is the
// store page of a store game. Rebuilt on every render; answers that come back after the page
// moved on are dropped.
import { libraryTexts } from './texts.js';
import {
  mainAction,
  orderAchievements,
  libraryTabs,
  offeredTab,
  gameFacts,
  noteEntry,
  collectionNames,
  formatPlayed,
} from './rules.js';
import { saleLabel, priceDropped } from './listing-rules.js';
import { failureText } from '../base/kit.js';
import { dayText, momentText } from '../base/dates.js';
import { gamePageRequests } from './requests.js';

// importer, health, player, dashboard, compare, community and support are plug points.
export function createGamePage({
  $,
  node,
  wrap,
  icon,
  btn,
  glyph,
  confirmAction,
  notice,
  guarded,
  invoke,
  save,
  state,
  art,
  artStore,
  owned,
  label,
  queued,
  play,
  shortcutDialog,
  removeShortcut,
  install,
  enqueue,
  delivery,
  deliverySettings,
  storeTask,
  openStorePanel,
  details,
  closePage,
  listed,
  clearFilters,
  listing,
  gameCard,
  star,
  importer,
  health,
  player,
  dashboard,
  compare,
  community,
  support,
  register,
  render,
  go,
}) {
  const requests = gamePageRequests(invoke);
  const notes = () => state.notes;
  const paint = (g, kind, eager) => art.paint(g, kind, eager);
  const seconds = (g) => state.seconds[g.id] || 0;
  const lastStart = (g) => state.recent[g.id] || 0;
  // The page goes back to the top only when it was scrolled: a scroll position written lays the
  // page out there and then.
  let scrolled = false;
  $('gamePage').addEventListener('scroll', () => (scrolled = true), { passive: true });
  // What the player typed on the Notes tab and has not saved: it outlives tab switches and
  // redraws of the same game's page (a game stopping redraws it), and goes when the notes are
  // saved or the page is left. `fields` by the field's accessible name; `tasks` is the player
  // module's own list.
  let draft = null;
  let drawnHero = null;
  const freshDraft = (g, inLibrary) => ({ id: g.id, inLibrary, fields: {}, tasks: null });

  function metric(label, value, iconName = '', id = '') {
    const strong = node('strong', 'truncate', value);
    const m = wrap('metric', node('small', 'muted', label), strong);
    if (iconName) m.prepend(icon(iconName));
    m.title = `${label} · ${value}`;
    if (id) m.id = id;
    return m;
  }

  function runMain(a, g) {
    // The launch checks a flagged shortcut again before it sends the player to the repair.
    if (a.kind === 'repair') return play(g);
    if (a.kind === 'rescan') return importer.open();
    if (a.kind === 'downloads') return go('downloads');
    if (a.kind === 'play') return play(g);
    return install(g);
  }

  function libraryBar(g) {
    const a = mainAction(g, { issues: state.shortcutIssues, queued });
    const main = btn(a.label, () => runMain(a, g), 'primaryPlay', a.icon);
    main.disabled = a.disabled;
    const imported = Boolean(g.provider);
    const status = imported && !g.missing ? libraryTexts.installed : label(g);
    const bar = wrap('gameBar', main, metric(libraryTexts.status, status, 'check'));
    if (imported)
      bar.append(metric(libraryTexts.lastRequest, lastStart(g) ? dayText(lastStart(g)) : libraryTexts.never, 'clock'));
    else
      bar.append(metric(libraryTexts.lastPlayed, lastStart(g) ? dayText(lastStart(g)) : libraryTexts.never, 'clock'));
    if (imported) bar.append(metric(libraryTexts.launchVia, g.provider));
    else bar.append(metric(libraryTexts.playTime, formatPlayed(seconds(g)), 'pad', 'livePlayTime'));
    bar.append(node('span', 'stretch'));
    const next = player.queueButton(g, true);
    if (next) bar.append(next);
    bar.append(
      star(g, false),
      glyph('settings', libraryTexts.manageGame, () => openTab(g, true, 'Manage')),
    );
    return bar;
  }

  function storeBar(g) {
    const mine = owned(g);
    const main = mine
      ? btn(libraryTexts.inLibrary, () => details(g), 'main', 'library')
      : btn(libraryTexts.getGame, () => openStorePanel(g.id), 'main', 'bag');
    const bar = wrap('gameBar', main);
    if (g.price) bar.append(node('h2', 'priceTag', g.price));
    const sale = saleLabel(g, state.wishes, state.watchPrices);
    if (sale) bar.append(node('strong', 'saleLabel', sale));
    if (g.genre) bar.append(metric(libraryTexts.genre, g.genre));
    bar.append(node('span', 'stretch'), star(g, true));
    return bar;
  }

  function backLabel(library) {
    if (library) return libraryTexts.library;
    return compare.active() ? libraryTexts.compare : libraryTexts.store;
  }

  function drawGamePage(g, inLibrary) {
    const page = $('gamePage');
    const back = btn(backLabel(inLibrary), () => closePage(), 'backChip', 'left');
    const banner = wrap('heroBanner', paint(g, 'banner', true));
    const heading = node('h1', '', g.title);
    // A title too long for two lines is cut there; the whole of it stays readable on hover.
    heading.title = heading.textContent;
    const hero = wrap('gameHero', banner, back, wrap('identity', paint(g, 'icon'), heading));
    const tabs = inLibrary ? libraryTabs(g) : ['Overview'];
    state.detailTab = offeredTab(state.detailTab, tabs);
    const tabRow = wrap('detailTabs');
    for (const t of tabs) {
      const b = btn(t, () => openTab(g, inLibrary, t), 'link detailTab');
      tabRow.append(b);
    }
    if (!g.local) tabRow.append(btn(libraryTexts.community, () => community.openCommunity(g.id), 'link', 'chat'));
    if (inLibrary && !g.local) tabRow.append(btn(libraryTexts.storePage, () => listing(g), 'link', 'store'));
    const body = wrap('detailBody');
    const samePage = drawnHero && drawnHero.isConnected && draft && draft.id === g.id && draft.inLibrary === inLibrary;
    if (!samePage) draft = freshDraft(g, inLibrary);
    drawnHero = hero;
    page.replaceChildren(hero, inLibrary ? libraryBar(g) : storeBar(g), tabRow, body);
    openTab(g, inLibrary, state.detailTab, true);
  }

  function openTab(g, library, tab, first = false) {
    state.detailTab = tab;
    const body = $('gamePage').querySelector('.detailBody');
    if (!body) return;
    body.replaceChildren();
    for (const b of $('gamePage').querySelectorAll('.detailTab'))
      b.setAttribute('aria-pressed', String(b.textContent === tab));
    if (tab === 'Achievements') achievements(g, body);
    else if (tab === 'Notes') notesTab(g, body);
    else if (tab === 'Manage') manageTab(g, body);
    else overview(g, library, body);
    if (!first) $('gamePage').scrollTop = Math.min($('gamePage').scrollTop, body.offsetTop);
  }

  function overview(g, library, body) {
    const main = wrap('infoColumn');
    const facts = wrap('infoColumn facts', node('h2', '', libraryTexts.gameDetails));
    const fact = (name, value) => facts.append(wrap('fact', node('small', 'muted', name), node('strong', '', value)));
    const rows = gameFacts(g, { notes: notes(), added: state.added, date: dayText });
    for (const [name, value] of rows) fact(name, value);
    if (!library && priceDropped(g, state.wishes, state.watchPrices)) {
      const w = state.watchPrices[g.id];
      let amount = String(w.amount);
      try {
        amount = new Intl.NumberFormat(undefined, { style: 'currency', currency: g.currency }).format(w.amount);
      } catch {
        // an odd currency code shows as the bare amount
      }
      fact(libraryTexts.whenWishlisted, amount);
    }
    if (g.summary) main.append(node('h2', '', libraryTexts.aboutGame), node('p', 'summary', g.summary));
    const shots = (Array.isArray(g.gallery) ? g.gallery : []).filter((u) => art.valid(u)).slice(0, 5);
    if (shots.length) {
      const gallery = wrap('gallery');
      shots.forEach((url, i) => {
        const img = node('img');
        img.alt = `${libraryTexts.screenshot}${i + 1}`;
        img.referrerPolicy = 'no-referrer';
        img.src = url;
        const b = btn(
          '',
          () => {
            const banner = $('gamePage').querySelector('.heroBanner');
            if (!banner) return;
            for (const old of banner.querySelectorAll('.chosenPhoto')) old.remove();
            const copy = img.cloneNode();
            copy.className = 'chosenPhoto';
            banner.append(copy);
            for (const other of gallery.querySelectorAll('.shot')) other.classList.toggle('chosen', other === b);
          },
          'shot',
        );
        img.addEventListener('error', () => b.remove());
        b.append(img);
        gallery.append(b);
      });
      main.append(gallery);
    }
    if (library) {
      const actions = wrap('pair summaryActions');
      player.summary(g, main, actions, fact);
      if (actions.childElementCount) main.append(actions);
      const at = lastStart(g);
      const line = at
        ? (g.provider ? `${libraryTexts.launchRequestedVia}${g.provider} · ` : libraryTexts.lastLaunched) +
          momentText(at)
        : libraryTexts.noSessions;
      main.append(
        node('h2', '', libraryTexts.activity),
        wrap('pair activityLine', icon('clock'), node('span', '', line)),
      );
      if (g.provider)
        main.append(node('p', 'muted', `${libraryTexts.sendsRequests}${g.provider}${libraryTexts.staysWithClient}`));
      const note = (notes()[g.id] || {}).note;
      if (note) main.append(node('h2', '', libraryTexts.personalNotes), node('p', 'memo', note));
      if (g.local) main.append(node('h2', '', libraryTexts.gameLocation), node('p', 'path', g.path || ''));
    } else {
      if (!g.summary && !shots.length)
        main.append(node('h2', '', libraryTexts.storeListing), node('p', 'muted', libraryTexts.noDescription));
      if (g.genre) {
        const catalog = Array.isArray(state.catalog) ? state.catalog : [];
        const related = catalog.filter((x) => x.genre === g.genre && x.id !== g.id).slice(0, 4);
        if (related.length) {
          main.append(
            node('h2', '', `${libraryTexts.moreIn}${g.genre}`),
            wrap('relatedGames games grid', ...related.map((x, i) => gameCard(x, i, true))),
          );
        }
      }
    }
    body.append(wrap('infoColumns', main, facts));
  }

  function notesTab(g, body) {
    const entry = notes()[g.id] || {};
    const group = node('input');
    group.placeholder = libraryTexts.collectionName;
    group.setAttribute('aria-label', libraryTexts.collectionName);
    group.maxLength = 36;
    group.value = entry.group || '';
    group.setAttribute('list', 'groups');
    const list = node('datalist');
    list.id = 'groups';
    for (const name of collectionNames(notes())) {
      const o = node('option');
      o.value = name;
      list.append(o);
    }
    const text = node('textarea');
    text.setAttribute('aria-label', libraryTexts.personalNotes);
    text.placeholder = libraryTexts.notePlaceholder;
    text.maxLength = 1200;
    text.value = entry.note || '';
    const form = wrap('infoColumn notesForm', node('h2', '', libraryTexts.collectionNotes), group, list);
    const edit = player.edit(g, draft);
    if (edit && edit.element) form.append(edit.element);
    form.append(
      text,
      node('small', 'muted', libraryTexts.notesHelp),
      btn(
        libraryTexts.saveChanges,
        () => {
          const all = notes();
          all[g.id] = noteEntry(group.value, text.value);
          save('notes', all);
          if (edit && edit.commit) edit.commit();
          draft = freshDraft(g, draft.inLibrary);
          if (!listed().some((x) => x.id === g.id)) clearFilters();
          state.detailTab = 'Overview';
          render();
          notice(libraryTexts.changesSaved);
        },
        'main',
        'check',
      ),
    );
    keepTyped(form);
    body.append(form);
  }

  // Puts back what was typed into the form's named fields and notes every further change.
  function keepTyped(form) {
    const fields = draft.fields;
    for (const el of form.querySelectorAll('input[aria-label], textarea[aria-label], select[aria-label]')) {
      const name = el.getAttribute('aria-label');
      if (Object.hasOwn(fields, name)) el.value = fields[name];
      const note = () => (fields[name] = el.value);
      el.addEventListener('input', note);
      el.addEventListener('change', note);
    }
  }

  function chooseImage(g, kind) {
    const input = node('input');
    input.type = 'file';
    input.accept = libraryTexts.imageTypes;
    input.addEventListener(
      'change',
      guarded(async () => {
        const file = input.files && input.files[0];
        if (!file) return;
        await artStore.set(art.slot(g, kind), file);
        render();
      }),
    );
    input.click();
  }

  async function artworkColumn(g) {
    const col = wrap('infoColumn', node('h2', '', libraryTexts.artwork), node('p', 'muted', libraryTexts.artworkHelp));
    for (const [kind, word] of [
      ['banner', libraryTexts.banner],
      ['icon', libraryTexts.icon],
    ]) {
      const row = wrap(
        'pair',
        btn(`${libraryTexts.change}${word}`, () => chooseImage(g, kind), '', 'picture'),
      );
      col.append(row);
      artStore.read(art.slot(g, kind)).then((stored) => {
        if (!stored || !row.isConnected) return;
        row.append(
          btn(
            `${libraryTexts.reset}${word}`,
            async () => {
              await artStore.remove(art.slot(g, kind));
              render();
            },
            'link',
          ),
        );
      });
    }
    return col;
  }

  function shortcutColumn(g) {
    const col = wrap('infoColumn', node('h2', '', libraryTexts.shortcut), node('p', 'path', g.path || ''));
    col.append(
      wrap(
        'pair',
        btn(libraryTexts.rename, () => shortcutDialog(g, false)),
        btn(libraryTexts.removeShortcut, () => removeShortcut(g), 'link warn'),
        g.provider
          ? btn(libraryTexts.rescanInstallations, () => importer.open(), '', 'refresh')
          : btn(libraryTexts.locateExe, () => health.repair(g), '', 'folder'),
      ),
    );
    const known = wrap('artAnswer');
    col.append(known);
    Promise.resolve(art.local(g, 'banner')).then(
      (got) => {
        if (!got || !known.isConnected) return;
        const steam = g.steam || got.steam;
        known.append(
          node(
            'p',
            'muted',
            steam
              ? `${libraryTexts.steamAppIdPrefix}${steam}${libraryTexts.checksCache}`
              : g.provider
                ? libraryTexts.importedArt
                : libraryTexts.shortcutArt,
          ),
        );
        if (!steam) return;
        const on = Boolean(state.onlineArt[g.id]);
        const toggle = btn(
          on ? libraryTexts.disableFallback : libraryTexts.allowFallback,
          () => {
            const map = state.onlineArt;
            if (on) delete map[g.id];
            else map[g.id] = true;
            save('onlineArt', map);
            render();
          },
          'link',
        );
        toggle.setAttribute('aria-pressed', String(on));
        known.append(node('small', 'muted', libraryTexts.fallbackHelp), toggle);
      },
      () => {},
    );
    return col;
  }

  function installationColumn(g) {
    const col = wrap(
      'infoColumn',
      node('h2', '', libraryTexts.installation),
      node('p', '', `${label(g)}${libraryTexts.versionDot}${g.version}`),
    );
    const row = wrap('pair');
    if (g.installed && !g.update && !queued(g) && !g.running)
      row.append(btn(libraryTexts.reinstall, () => install(g), '', 'download'));
    row.append(btn(libraryTexts.checkUpdates, () => storeTask('refresh'), 'link', 'refresh'));
    row.append(
      btn(
        state.session.staff ? libraryTexts.viewTickets : libraryTexts.getHelp,
        () => support.openSupport(g.id),
        '',
        'chat',
      ),
    );
    col.append(row);
    if (g.installed && !g.running && !queued(g)) {
      col.append(node('small', 'muted', libraryTexts.installedDot + (g.drive ? `${g.drive}:` : libraryTexts.appData)));
      const tools = wrap('pair');
      if (!g.update) {
        tools.append(
          btn(libraryTexts.verifyRepair, () =>
            confirmAction(libraryTexts.verifyTitle, libraryTexts.verifyText, libraryTexts.verifyRepair, () =>
              enqueue(g, { repair: true }),
            ),
          ),
        );
      }
      tools.append(
        btn(libraryTexts.moveDrive, () => {
          const target = delivery.drive;
          if (target === (g.drive || '')) {
            deliverySettings();
            return;
          }
          const where = target ? `${target}:` : libraryTexts.defaultDrive;
          confirmAction(
            libraryTexts.moveTitle,
            `${libraryTexts.reinstallOn}${where}${libraryTexts.moveText}`,
            libraryTexts.move,
            () => enqueue(g, { moveTo: target }),
          );
        }),
        btn(
          libraryTexts.uninstall,
          () =>
            confirmAction(
              `${libraryTexts.uninstall} ${g.title}?`,
              libraryTexts.uninstallText,
              libraryTexts.uninstall,
              () => storeTask('uninstall', g.id),
            ),
          'link warn',
        ),
      );
      col.append(tools);
    }
    return col;
  }

  async function consent(g) {
    const ask = async (enable) => {
      const answer = await requests.support({ community: true, payload: { op: 'consent', game: g.id, enable } });
      if (answer && answer.error) throw answer.error;
      return Boolean(answer && answer.enabled);
    };
    const enabled = await ask(null);
    confirmAction(
      `${libraryTexts.servicesTitle}${g.title}`,
      libraryTexts.servicesText,
      enabled ? libraryTexts.disableServices : libraryTexts.allowServices,
      async () => {
        const now = await ask(!enabled);
        notice(now ? libraryTexts.servicesEnabled : libraryTexts.servicesDisabled);
      },
    );
  }

  function manageTab(g, body) {
    const left = wrap('infoColumn');
    artworkColumn(g).then((col) => left.append(col));
    const right = g.local ? shortcutColumn(g) : installationColumn(g);
    const cols = wrap('infoColumns manage', left, right);
    body.append(cols);
    if (!g.local) {
      right.append(
        wrap(
          'pair',
          btn(libraryTexts.onlineServices, () => consent(g), '', 'user'),
        ),
      );
    }
    const hidden = dashboard.exclusionButton(g);
    if (hidden) body.append(hidden);
  }

  async function achievements(g, body) {
    const list = wrap('awardList', node('p', 'muted', libraryTexts.loadingAchievements));
    body.append(
      wrap(
        'pair awardHead',
        node('h2', '', libraryTexts.achievements),
        glyph('refresh', libraryTexts.refreshAchievements, () => {
          body.replaceChildren();
          achievements(g, body);
        }),
      ),
      list,
    );
    let answer;
    try {
      answer = await requests.achievements({ id: g.id });
    } catch (err) {
      if (!list.isConnected) return;
      list.replaceChildren(
        node('p', 'muted', failureText(err)),
        btn(
          libraryTexts.tryAgain,
          () => {
            body.replaceChildren();
            achievements(g, body);
          },
          '',
          'refresh',
        ),
      );
      return;
    }
    // The player may have moved on while the store answered.
    if (!list.isConnected || !owned(g)) return;
    const entries = Array.isArray(answer) ? answer : [];
    if (!entries.length) {
      list.replaceChildren(node('p', 'muted', libraryTexts.noAchievements));
      return;
    }
    const done = entries.filter((a) => typeof a.unlockedAt === 'number' && a.unlockedAt > 0).length;
    const bar = node('progress');
    bar.max = entries.length;
    bar.value = done;
    bar.setAttribute('aria-label', libraryTexts.achievementsUnlocked);
    const score = wrap(
      'awardScore',
      icon('trophy'),
      node('strong', '', `${done} of ${entries.length}${libraryTexts.unlockedSuffix}`),
      bar,
    );
    const rows = orderAchievements(entries).map((a) => {
      const earned = typeof a.unlockedAt === 'number' && a.unlockedAt > 0;
      const row = wrap(`award${earned ? ' earned' : ''}`, icon(earned ? 'trophy' : 'lock'));
      const text = wrap('awardText', node('h3', '', a.title === undefined ? '' : a.title));
      if (a.description) text.append(node('p', 'muted', a.description));
      if (earned) text.append(node('small', 'muted', `${libraryTexts.unlockedPrefix}${dayText(a.unlockedAt * 1000)}`));
      else if (typeof a.target === 'number' && a.target > 1 && !a.hidden) {
        const p = node('progress');
        p.max = a.target;
        p.value = typeof a.value === 'number' ? a.value : 0;
        p.setAttribute('aria-label', String(a.title));
        text.append(p, node('small', 'muted', `${typeof a.value === 'number' ? a.value : 0} / ${a.target}`));
      } else text.append(node('small', 'muted', libraryTexts.locked));
      row.append(text);
      return row;
    });
    list.replaceChildren(score, ...rows);
  }

  register('product', {
    draw: () => drawGamePage(state.storeProduct, false),
    reset: () => {
      draft = null;
      state.detailTab = 'Overview';
      if (!scrolled) return;
      scrolled = false;
      $('gamePage').scrollTop = 0;
    },
  });

  return { drawGamePage, openTab };
}
