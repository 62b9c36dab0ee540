// The pieces the community panel's pages are drawn from: fields, people's entries, counts and the
// buttons that act on a player.
import { panelTexts } from './panel-texts.js';
import { playerNumber, presenceOf, badgeText } from './rules.js';
import { initialsOf, relativeTime, stampTitle } from './display.js';
import { STORE_HOST } from '../library/art/cache.js';
import { communityTexts } from './texts.js';
import { alert, runPanelAction } from './context.js';

export function input(P, placeholder, limit, type = 'text') {
  const el = P.node('input');
  el.type = type;
  el.placeholder = placeholder;
  el.setAttribute('aria-label', placeholder);
  el.maxLength = limit;
  el.autocomplete = 'off';
  return el;
}

export function textArea(P, placeholder, limit) {
  const el = P.node('textarea');
  el.placeholder = placeholder;
  el.setAttribute('aria-label', placeholder);
  el.maxLength = limit;
  return el;
}

export const gameChoice = (P, label, list, value) =>
  P.select(
    label,
    list.map((g) => [String(g.id), g.title || communityTexts.gameNumber(g.id)]),
    String(value || (list[0] ? list[0].id : '')),
    () => {},
  );

// Enter outside text composition runs the action, as its button would.
export function onEnter(P, el, action) {
  el.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' || e.isComposing) return;
    e.preventDefault();
    runPanelAction(P, action);
  });
}

export const webLink = (P, label) =>
  P.act(
    label,
    async () => {
      if (P.web) await P.web();
      else alert(P, `https://${STORE_HOST}/community/`);
    },
    'qcLink',
  );

export function when(P, ms) {
  const t = P.node('small', 'qcWhen', relativeTime(ms, P.clock.now(), P.where));
  const tip = stampTitle(ms, P.where);
  if (tip) t.title = tip;
  return t;
}

export const hasPresence = (p) => p.presence !== '' && p.presence !== undefined && p.presence !== null;

export function avatar(P, p, big = false) {
  const { node } = P;
  const el = node('span', big ? 'qcAvatar qcAvatarBig' : 'qcAvatar');
  const initials = () => {
    const i = node('span', 'qcIcon', initialsOf(p.name));
    i.dataset.tone = p.color || 'Mint';
    return i;
  };
  if (p.avatarUrl) {
    const img = node('img', 'qcAvatarImg');
    img.alt = '';
    img.loading = 'lazy';
    img.referrerPolicy = 'no-referrer';
    img.addEventListener('error', () => img.replaceWith(initials()), { once: true });
    img.src = p.avatarUrl;
    el.append(img);
  } else el.append(initials());
  if (hasPresence(p)) {
    const presence = presenceOf(p.presence);
    const dot = node('span', `qcDot qcDot-${presence.tone}`);
    dot.title = presence.label;
    el.append(dot);
  }
  return el;
}

export const nameText = (p) => `${p.name}${p.staff ? panelTexts.staffMark : ''}`;

function who(P, p, line) {
  const { node, wrap } = P;
  const small = [line || (hasPresence(p) ? presenceOf(p.presence).label : ''), playerNumber(p.id)]
    .filter(Boolean)
    .join(panelTexts.dot);
  return wrap('qcWho', avatar(P, p), wrap('qcName', node('strong', '', nameText(p)), node('small', '', small)));
}

export const personTile = (P, p, line, ...actions) => P.wrap('qcTile', who(P, p, line), P.row(...actions));

// The copy falls back to a selected text field where the clipboard refuses.
async function copyText(P, text) {
  try {
    await P.win.navigator.clipboard.writeText(text);
    return true;
  } catch {
    const t = P.node('textarea');
    t.value = text;
    t.setAttribute('readonly', '');
    t.className = 'qcCopy';
    P.doc.body.append(t);
    t.select();
    let copied;
    try {
      copied = P.doc.execCommand('copy');
    } catch {
      copied = false;
    }
    t.remove();
    return copied;
  }
}

export function quarnIdButton(P, id) {
  const number = playerNumber(id);
  if (!number) return null;
  const label = P.node('span', '', number);
  const b = P.act(
    '',
    async () => {
      const copied = await copyText(P, number);
      label.textContent = copied ? `${panelTexts.copied}${number}` : number;
      P.clock.setTimeout(() => {
        label.textContent = number;
      }, 1600);
    },
    'qcQuarnId',
  );
  b.append(label, P.icon('copy'));
  b.title = `${panelTexts.copyPrefix}${number}`;
  b.setAttribute('aria-label', b.title);
  return b;
}

export const badge = (P, count) => {
  const text = badgeText(count);
  return text ? P.node('span', 'qcBadge', text) : null;
};

export function chips(P, list, known) {
  const { node, wrap, btn } = P;
  const shown = list.slice(0, 24);
  if (!shown.length) return node('p', 'muted', panelTexts.noSharedGames);
  return wrap(
    'qcRow qcChips',
    ...shown.map((g) => {
      const game = known ? P.gameById(g.id) : null;
      if (game) return btn(g.title, () => P.openGame(game), 'qcChip');
      return node('span', 'qcChip qcChipStatic', g.title);
    }),
  );
}

export function stats(P, ...figures) {
  const { node, wrap } = P;
  return wrap(
    'qcStats',
    ...figures.map(([label, value]) => wrap('qcStat', node('strong', '', String(value)), node('small', '', label))),
  );
}

export function muteButton(P, p, redraw) {
  const isMuted = P.mutedList().includes(p.id);
  return P.act(isMuted ? panelTexts.unmute : panelTexts.mute, async () => {
    await P.quiet(isMuted ? 'unmute' : 'mute', { peer: p.id });
    const list = P.mutedList().filter((id) => id !== p.id);
    if (!isMuted) list.push(p.id);
    P.saveMuted(P.viewer(), list);
    await redraw();
    alert(P, isMuted ? panelTexts.unmuted : panelTexts.mutedText);
  });
}

export const reportButton = (P, peer, post = 0) => P.act(panelTexts.report, () => P.report(peer, post));

// A button that turns into its confirmation, which runs the action.
export function confirming(P, label, confirmLabel, action, cls = '') {
  const b = P.act(
    label,
    () => {
      const sure = P.act(confirmLabel, action, 'qcWarn');
      b.replaceWith(sure);
      sure.focus();
    },
    cls,
  );
  return b;
}
