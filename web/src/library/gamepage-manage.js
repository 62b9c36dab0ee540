// The Manage tab: the game's own artwork, and its shortcut or its installation, with the
// online services switch.
import { libraryTexts } from './texts.js';

function chooseImage({ node, guarded, artStore, art, render }, g, kind) {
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

async function artworkColumn(ctx, g) {
  const { node, wrap, btn, artStore, art, render } = ctx;
  const col = wrap('infoColumn', node('h2', '', libraryTexts.artwork), node('p', 'muted', libraryTexts.artworkHelp));
  for (const [kind, word] of [
    ['banner', libraryTexts.banner],
    ['icon', libraryTexts.icon],
  ]) {
    const row = wrap(
      'pair',
      btn(`${libraryTexts.change}${word}`, () => chooseImage(ctx, g, kind), '', 'picture'),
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

function shortcutColumn(ctx, g) {
  const { node, wrap, btn, shortcutDialog, removeShortcut, importer, health } = ctx;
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
  col.append(artAnswer(ctx, g));
  return col;
}

function installationColumn(ctx, g) {
  const { node, wrap, btn, label, queued, install, storeTask, support, state } = ctx;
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
  if (g.installed && !g.running && !queued(g)) installedTools(ctx, g, col);
  return col;
}

async function consent({ requests, confirmAction, notice }, g) {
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

export function manageTab(ctx, g, body) {
  const { wrap, btn, dashboard } = ctx;
  const left = wrap('infoColumn');
  artworkColumn(ctx, g).then((col) => left.append(col));
  const right = g.local ? shortcutColumn(ctx, g) : installationColumn(ctx, g);
  const cols = wrap('infoColumns manage', left, right);
  body.append(cols);
  if (!g.local) {
    right.append(
      wrap(
        'pair',
        btn(libraryTexts.onlineServices, () => consent(ctx, g), '', 'user'),
      ),
    );
  }
  const hidden = dashboard.exclusionButton(g);
  if (hidden) body.append(hidden);
}

// Where the shortcut's pictures come from, and the switch for the online fallback.
function artAnswer({ node, wrap, btn, art, state, save, render }, g) {
  const known = wrap('artAnswer');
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
  return known;
}

// For an installed game at rest: where it is, and verifying, moving and uninstalling it.
function installedTools({ node, wrap, btn, confirmAction, enqueue, delivery, deliverySettings, storeTask }, g, col) {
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
        confirmAction(`${libraryTexts.uninstall} ${g.title}?`, libraryTexts.uninstallText, libraryTexts.uninstall, () =>
          storeTask('uninstall', g.id),
        ),
      'link warn',
    ),
  );
  col.append(tools);
}
