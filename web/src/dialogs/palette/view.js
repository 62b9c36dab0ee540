// The quick search: one list of the games and the launcher's actions in the modal dialog,
// filtered as the player types; choosing an entry closes the dialog and opens or runs it.
import { paletteTexts } from './texts.js';
import { gameEntries, actionEntries, matchEntries } from './rules.js';

// community and support are the panels of their own areas.
export function createPalette({
  $,
  node,
  wrap,
  icon,
  btn,
  field,
  popup,
  panel,
  hide,
  state,
  save,
  all,
  owned,
  recentFirst,
  details,
  pick,
  importer,
  player,
  health,
  backups,
  dashboard,
  community,
  support,
  tour,
  settings,
  accountDialog,
  connectionDialog,
  render,
  go,
}) {
  const runners = {
    pick: () => pick(),
    importer: () => importer.open(),
    library: () => go('library'),
    store: () => go('store'),
    downloads: () => go('downloads'),
    activity: () => player.showHistory(),
    community: () => community.openCommunity(0),
    journal: () => player.showJournal(),
    tour: () => tour.open(),
    health: () => health.health(),
    support: () => support.openSupport(),
    backups: () => backups.open(),
    layout: () => dashboard.customize(),
    finder: () => player.finder(),
    couch: () => $('couchMode').click(),
    playNext: () => {
      go('library');
      state.collection = 'Play next';
      state.selection = null;
      save('selection', null);
      render();
    },
    timer: () => player.timer(),
    customize: () => settings.settingsDialog(true),
    settings: () => settings.settingsDialog(false),
    account: () => accountDialog(),
    connection: () => connectionDialog(),
    home: () => go('home'),
  };

  function result(entry) {
    const b = btn(
      '',
      async () => {
        hide();
        if (entry.game) await details(entry.game);
        else await runners[entry.action]();
      },
      'result',
      entry.icon,
    );
    b.append(node('span', 'truncate', entry.label), icon('right'));
    return b;
  }

  function open() {
    const session = state.session;
    const entries = [
      ...gameEntries(all(), state.catalog || [], owned, recentFirst),
      ...actionEntries({ staff: Boolean(session.connected && session.staff), connected: Boolean(session.connected) }),
    ];
    popup(paletteTexts.title, 'palette');
    const matches = wrap('matches');
    const draw = (text) => {
      const found = matchEntries(entries, text);
      if (found.length) matches.replaceChildren(...found.map(result));
      else matches.replaceChildren(node('p', '', paletteTexts.none));
    };
    const box = field(paletteTexts.field, '', draw);
    const input = box.querySelector('input');
    input.addEventListener('keydown', (e) => {
      if (e.key !== 'Enter' && e.key !== 'ArrowDown') return;
      e.preventDefault();
      const first = matches.querySelector('button.result');
      if (!first) return;
      if (e.key === 'Enter') first.click();
      else first.focus();
    });
    draw('');
    panel.append(box, matches);
    input.focus();
  }

  return { open };
}
