// The game page: hero with banner, the bar with the main action and facts, and the tabs
// Overview, Achievements, Notes and Manage (each tab in its own gamepage-*.js). The same page
// without the library's parts is the store page of a store game. Rebuilt on every render;
// answers that come back after the page moved on are dropped.
import { libraryTexts } from './texts.js';
import { mainAction, libraryTabs, offeredTab, formatPlayed } from './rules.js';
import { saleLabel } from './listing-rules.js';
import { dayText } from '../base/dates.js';
import { gamePageRequests } from './requests.js';
import { overview } from './gamepage-overview.js';
import { notesTab, freshDraft } from './gamepage-notes.js';
import { manageTab } from './gamepage-manage.js';
import { achievements } from './gamepage-achievements.js';

// importer, health, player, dashboard, compare, community and support are plug points.
export function createGamePage(services) {
  const { $, invoke, state, art, register } = services;
  const requests = gamePageRequests(invoke);
  // The page goes back to the top only when it was scrolled: a scroll position written lays the
  // page out there and then. `draft` is what was typed on the Notes tab and not saved;
  // `drawnHero` tells a redraw of the same page from a new one.
  const page = { scrolled: false, draft: null, drawnHero: null };
  $('gamePage').addEventListener('scroll', () => (page.scrolled = true), { passive: true });

  const ctx = { ...services, requests, page };
  ctx.notes = () => state.notes;
  ctx.paint = (g, kind, eager) => art.paint(g, kind, eager);
  ctx.seconds = (g) => state.seconds[g.id] || 0;
  ctx.lastStart = (g) => state.recent[g.id] || 0;
  const drawGamePage = (g, inLibrary) => drawPage(ctx, g, inLibrary);
  const openTab = (g, library, tab, first = false) => showTab(ctx, g, library, tab, first);
  ctx.openTab = openTab;

  register('product', {
    draw: () => drawGamePage(state.storeProduct, false),
    reset: () => {
      page.draft = null;
      state.detailTab = 'Overview';
      if (!page.scrolled) return;
      page.scrolled = false;
      $('gamePage').scrollTop = 0;
    },
  });

  return { drawGamePage, openTab };
}

function metric({ node, wrap, icon }, label, value, iconName = '', id = '') {
  const strong = node('strong', 'truncate', value);
  const m = wrap('metric', node('small', 'muted', label), strong);
  if (iconName) m.prepend(icon(iconName));
  m.title = `${label} · ${value}`;
  if (id) m.id = id;
  return m;
}

function runMain({ play, importer, go, install }, a, g) {
  // The launch checks a flagged shortcut again before it sends the player to the repair.
  if (a.kind === 'repair') return play(g);
  if (a.kind === 'rescan') return importer.open();
  if (a.kind === 'downloads') return go('downloads');
  if (a.kind === 'play') return play(g);
  return install(g);
}

function libraryBar(ctx, g) {
  const { node, wrap, btn, glyph, state, queued, label, player, star, lastStart, seconds, openTab } = ctx;
  const a = mainAction(g, { issues: state.shortcutIssues, queued });
  const main = btn(a.label, () => runMain(ctx, a, g), 'primaryPlay', a.icon);
  main.disabled = a.disabled;
  const imported = Boolean(g.provider);
  const status = imported && !g.missing ? libraryTexts.installed : label(g);
  const bar = wrap('gameBar', main, metric(ctx, libraryTexts.status, status, 'check'));
  const last = lastStart(g) ? dayText(lastStart(g)) : libraryTexts.never;
  if (imported) bar.append(metric(ctx, libraryTexts.lastRequest, last, 'clock'));
  else bar.append(metric(ctx, libraryTexts.lastPlayed, last, 'clock'));
  if (imported) bar.append(metric(ctx, libraryTexts.launchVia, g.provider));
  else bar.append(metric(ctx, libraryTexts.playTime, formatPlayed(seconds(g)), 'pad', 'livePlayTime'));
  bar.append(node('span', 'stretch'));
  const next = player.queueButton(g, true);
  if (next) bar.append(next);
  bar.append(
    star(g, false),
    glyph('settings', libraryTexts.manageGame, () => openTab(g, true, 'Manage')),
  );
  return bar;
}

function storeBar(ctx, g) {
  const { node, wrap, btn, state, owned, details, openStorePanel, star } = ctx;
  const mine = owned(g);
  const main = mine
    ? btn(libraryTexts.inLibrary, () => details(g), 'main', 'library')
    : btn(libraryTexts.getGame, () => openStorePanel(g.id), 'main', 'bag');
  const bar = wrap('gameBar', main);
  if (g.price) bar.append(node('h2', 'priceTag', g.price));
  const sale = saleLabel(g, state.wishes, state.watchPrices);
  if (sale) bar.append(node('strong', 'saleLabel', sale));
  if (g.genre) bar.append(metric(ctx, libraryTexts.genre, g.genre));
  bar.append(node('span', 'stretch'), star(g, true));
  return bar;
}

function backLabel(compare, library) {
  if (library) return libraryTexts.library;
  return compare.active() ? libraryTexts.compare : libraryTexts.store;
}

function drawPage(ctx, g, inLibrary) {
  const { $, node, wrap, btn, state, closePage, paint, community, listing, compare, page, openTab } = ctx;
  const at = $('gamePage');
  const back = btn(backLabel(compare, inLibrary), () => closePage(), 'backChip', 'left');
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
  const { draft, drawnHero } = page;
  const samePage = drawnHero && drawnHero.isConnected && draft && draft.id === g.id && draft.inLibrary === inLibrary;
  if (!samePage) page.draft = freshDraft(g, inLibrary);
  page.drawnHero = hero;
  at.replaceChildren(hero, inLibrary ? libraryBar(ctx, g) : storeBar(ctx, g), tabRow, body);
  openTab(g, inLibrary, state.detailTab, true);
}

function showTab(ctx, g, library, tab, first) {
  const { $, state } = ctx;
  state.detailTab = tab;
  const body = $('gamePage').querySelector('.detailBody');
  if (!body) return;
  body.replaceChildren();
  for (const b of $('gamePage').querySelectorAll('.detailTab'))
    b.setAttribute('aria-pressed', String(b.textContent === tab));
  if (tab === 'Achievements') achievements(ctx, g, body);
  else if (tab === 'Notes') notesTab(ctx, g, body);
  else if (tab === 'Manage') manageTab(ctx, g, body);
  else overview(ctx, g, library, body);
  if (!first) $('gamePage').scrollTop = Math.min($('gamePage').scrollTop, body.offsetTop);
}
