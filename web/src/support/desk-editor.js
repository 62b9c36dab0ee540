// The desk's editor pane, its labelled fields, and the player's new ticket drawn in it.
import { deskTexts } from './desk-texts.js';
import { LIMITS, choices, freshFilter, createTicket, ticketDefaults } from './rules.js';

export function showEditor(desk, title, ...content) {
  const { node, wrap } = desk.kit;
  const { detail } = desk.parts;
  desk.s.ticket = null;
  desk.drawInbox();
  detail.replaceChildren(
    wrap(
      'qdEditor',
      wrap(
        'qdBetween',
        node('h3', '', title),
        desk.deskBtn(deskTexts.cancel, () => desk.reloadInbox(), 'link'),
      ),
      ...content,
    ),
  );
  detail.scrollTop = 0;
}

// A labelled field: the label names its control for assistive technology too.
export function labelled(desk, text, control) {
  const { node } = desk.kit;
  const label = node('label', 'qdField');
  label.append(node('span', '', text), control);
  return label;
}

// The new ticket's controls, started from what the opener handed and the list's first choices.
function ticketFields(desk) {
  const { node, select } = desk.kit;
  const list = desk.s.list;
  const start = ticketDefaults(list, { reference: desk.reference, report: desk.report, nowMs: desk.now() });
  const subject = node('input');
  subject.maxLength = LIMITS.subject;
  subject.placeholder = deskTexts.shortSummary;
  subject.value = start.subject;
  const first = (key) => (choices(list, key)[0] || [''])[0];
  const category = select(
    deskTexts.category,
    choices(list, 'categories'),
    start.category || first('categories'),
    () => {},
  );
  const platform = select(
    deskTexts.platform,
    choices(list, 'platforms'),
    start.platform || first('platforms'),
    () => {},
  );
  const game = node('input');
  game.maxLength = LIMITS.gameId;
  game.inputMode = 'numeric';
  game.placeholder = deskTexts.gameIdPlaceholder;
  game.value = start.game;
  const body = node('textarea');
  body.maxLength = LIMITS.body;
  body.placeholder = deskTexts.messagePlaceholder;
  return { subject, category, platform, game, body };
}

export function newTicket(desk) {
  const { s, kit } = desk;
  const { node, wrap } = kit;
  const { subject, category, platform, game, body } = ticketFields(desk);
  const send = desk.deskBtn(
    deskTexts.sendTicket,
    () => {
      const made = createTicket({
        subject: subject.value,
        category: category.value,
        platform: platform.value,
        game: game.value,
        body: body.value,
      });
      if (made.error) desk.fail(made.error);
      s.filter = freshFilter();
      s.query = '';
      return desk.finishSave(desk.deskRequest(made.payload), made.success);
    },
    'primary',
  );
  desk.sendKeys(body, send);
  const field = (text, control) => labelled(desk, text, control);
  showEditor(
    desk,
    deskTexts.newTicket,
    field(deskTexts.subject, subject),
    wrap('qdFields', field(deskTexts.category, category), field(deskTexts.platform, platform)),
    field(deskTexts.gameId, game),
    field(deskTexts.message, body),
    node('p', 'qdBlank', deskTexts.neverShare),
    wrap('qdEnd', send),
  );
  subject.focus();
}
