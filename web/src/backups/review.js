// The review of an imported profile before it replaces the live one: the games it names that
// the library has, those it lacks, and a shortcut to match each missing local game with.
import { referencedIds, matchShortcuts, kindOf, missingLine } from './rules.js';
import { backupTexts } from './texts.js';

export function reviewProfile(ctx, profile, games) {
  const { node, wrap, btn, popup, panel, confirmAction, restoreProfile, draw } = ctx;
  const current = new Map(games.map((g) => [String(g.id), g]));
  const ids = referencedIds(profile);
  const missing = ids.filter((id) => !current.has(id));
  const named = new Set(ids);
  const candidates = games.filter((g) => String(g.id).startsWith('pc-') && !named.has(String(g.id)));
  const matches = {};
  popup(backupTexts.reviewTitle, 'vault');
  panel.append(
    node(
      'p',
      '',
      backupTexts.reviewLine(ids.length - missing.length, missing.length, Object.keys(profile.notes).length),
    ),
    node('p', 'note', backupTexts.reviewNote),
  );
  const found = ids.filter((id) => current.has(id));
  if (found.length)
    panel.append(node('h3', '', backupTexts.matchedHeading), matchedBlock(ctx, profile, found, current));
  if (missing.length) {
    panel.append(node('h3', '', backupTexts.missingHeading), missingBlock(ctx, profile, missing, candidates, matches));
  }
  panel.append(
    wrap(
      'pair end',
      btn(backupTexts.back, () => draw()),
      btn(
        backupTexts.reviewRestore,
        () => {
          const matched = matchShortcuts(profile, games, matches);
          confirmAction(
            backupTexts.replaceTitle,
            backupTexts.replaceText(Object.keys(matches).length),
            backupTexts.restore,
            () => restoreProfile(0, matched),
          );
        },
        'main',
        'refresh',
      ),
    ),
  );
}

function matchedBlock({ node, wrap }, profile, found, current) {
  const block = node('div', 'matchedRefs');
  for (const id of found) {
    const title = current.get(id).title || profile.references[id] || backupTexts.unnamed;
    block.append(wrap('backupRow', wrap('vaultInfo', node('strong', '', title), node('small', '', kindOf(id)))));
  }
  return block;
}

function missingBlock(ctx, profile, missing, candidates, matches) {
  const { node, wrap } = ctx;
  const block = node('div', 'missingRefs');
  for (const id of missing) {
    const title = profile.references[id] || backupTexts.unnamed;
    const info = wrap(
      'vaultInfo',
      node('strong', '', title),
      node('small', '', missingLine(id, Boolean(profile.references[id]))),
    );
    const line = wrap('backupRow', info);
    if (id.startsWith('pc-') && candidates.length) line.append(matchSelect(node, id, title, candidates, matches));
    block.append(line);
  }
  return block;
}

// The local game a missing shortcut becomes, or none to keep its id.
function matchSelect(node, id, title, candidates, matches) {
  const s = node('select');
  s.setAttribute('aria-label', backupTexts.match(title));
  const keep = node('option', '', backupTexts.keepId);
  keep.value = '';
  s.append(keep);
  for (const g of candidates) {
    const o = node('option', '', g.title + ' · ' + (g.path || ''));
    o.value = String(g.id);
    s.append(o);
  }
  s.addEventListener('change', () => {
    if (s.value) matches[id] = s.value;
    else delete matches[id];
  });
  return s;
}
