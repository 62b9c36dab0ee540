// The player's notes on a game: the form on the game page (progress, rating, session length,
// tags, the resume note and the checklist) and the summary the game page shows of them.
import { playerTexts } from './texts.js';
import { STAGES, UNSORTED, SESSION_LENGTHS, LIMITS, cleanTags } from './rules.js';
import { labelled } from './parts.js';
import { queueButton } from './queue.js';

const lengthText = (m) => (m ? playerTexts.minutes(m) : playerTexts.automatic);

function textInput(ctx, label, value, max, placeholder) {
  const input = ctx.node('input');
  input.setAttribute('aria-label', label);
  input.maxLength = max;
  input.placeholder = placeholder;
  input.value = value;
  return input;
}

function noteFields(ctx, entry) {
  const { select } = ctx;
  const stage = select(playerTexts.progress, STAGES, STAGES.includes(entry.stage) ? entry.stage : UNSORTED, () => {});
  const rating = select(
    playerTexts.myRating,
    playerTexts.ratings,
    playerTexts.ratings[Number.isInteger(entry.rating) ? entry.rating : 0] || playerTexts.ratings[0],
    () => {},
  );
  const lengths = SESSION_LENGTHS.map(lengthText);
  const length = select(
    playerTexts.sessionLength,
    lengths,
    lengthText(SESSION_LENGTHS.includes(entry.minutes) ? entry.minutes : 0),
    () => {},
  );
  const tags = textInput(
    ctx,
    playerTexts.tags,
    (Array.isArray(entry.tags) ? entry.tags : []).join(', '),
    LIMITS.tagsInput,
    playerTexts.tagsPlaceholder,
  );
  const resume = textInput(
    ctx,
    playerTexts.resumeNote,
    typeof entry.resume === 'string' ? entry.resume : '',
    LIMITS.resume,
    playerTexts.resumePlaceholder,
  );
  return { stage, rating, lengths, length, tags, resume };
}

// The objectives being edited, with the field that adds one; add() is also the form's commit.
function checklist(ctx, tasks) {
  const { node, wrap, btn, glyph } = ctx;
  const list = wrap('checklist');
  const adder = textInput(ctx, playerTexts.newItem, '', LIMITS.taskLength, playerTexts.newItemPlaceholder);
  const add = () => {
    const title = adder.value.trim().slice(0, LIMITS.taskLength);
    if (!title || tasks.length >= LIMITS.tasks) return false;
    tasks.push({ title, done: false });
    adder.value = '';
    drawTasks();
    adder.focus();
    return true;
  };
  const addButton = btn(playerTexts.addObjective, add, '', 'plus');
  adder.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter') return;
    e.preventDefault();
    add();
  });
  function drawTasks() {
    list.replaceChildren();
    tasks.forEach((t, i) => {
      const box = node('input');
      box.type = 'checkbox';
      box.checked = t.done;
      box.addEventListener('change', () => (t.done = box.checked));
      const item = node('label', 'task');
      item.append(box, node('span', '', t.title));
      list.append(
        wrap(
          'pair taskRow',
          item,
          glyph('close', playerTexts.remove(t.title), () => {
            tasks.splice(i, 1);
            drawTasks();
          }),
        ),
      );
    });
    const full = tasks.length >= LIMITS.tasks;
    adder.disabled = full;
    addButton.disabled = full;
  }
  drawTasks();
  return { list, adder, addButton, add };
}

// draft (optional) keeps the objectives being edited across redraws of the form: its `tasks`
// list, once set, is the one the form shows and changes.
export function notesForm(ctx, game, draft = null) {
  const { log, wrap, node } = ctx;
  const entry = log.data(game.id);
  const f = noteFields(ctx, entry);
  const tasks =
    draft && Array.isArray(draft.tasks)
      ? draft.tasks
      : (Array.isArray(entry.tasks) ? entry.tasks : []).map((t) => ({
          title: String(t.title),
          done: t.done === true,
        }));
  if (draft) draft.tasks = tasks;
  const { list, adder, addButton, add } = checklist(ctx, tasks);

  const element = wrap(
    'playerFields',
    wrap(
      'fieldRow',
      labelled(ctx, playerTexts.progress, f.stage),
      labelled(ctx, playerTexts.myRating, f.rating),
      labelled(ctx, playerTexts.sessionLength, f.length),
    ),
    labelled(ctx, playerTexts.tags, f.tags),
    labelled(ctx, playerTexts.resumeNote, f.resume),
    node('span', 'kicker', playerTexts.checklistLimit),
    list,
    wrap('pair', adder, addButton),
  );

  function commit() {
    add();
    log.update(game.id, {
      tasks: tasks.map((t) => ({ title: t.title, done: t.done })),
      stage: f.stage.value,
      rating: playerTexts.ratings.indexOf(f.rating.value),
      minutes: SESSION_LENGTHS[f.lengths.indexOf(f.length.value)] || 0,
      tags: cleanTags(f.tags.value.split(',')),
      resume: f.resume.value.trim().slice(0, LIMITS.resume),
    });
  }
  return { element, commit };
}

// Ticking an objective here saves it at once.
function summaryChecklist(ctx, game, tasks) {
  const { node, wrap } = ctx;
  const heading = node('h2', '');
  const count = () =>
    (heading.textContent = playerTexts.checklistCount(tasks.filter((t) => t.done).length, tasks.length));
  count();
  const boxes = tasks.map((t) => {
    const box = node('input');
    box.type = 'checkbox';
    box.checked = t.done === true;
    box.addEventListener('change', () => {
      t.done = box.checked;
      ctx.log.update(game.id, { tasks });
      count();
    });
    const item = node('label', 'task');
    item.append(box, node('span', '', t.title));
    return item;
  });
  return wrap('summaryChecklist', heading, ...boxes);
}

// The player's part of the game page: facts through fact(label, value), the resume note and
// checklist atop body, "Play next" and the history among actions.
export function notesSummary(ctx, game, body, actions, fact) {
  const { log, node, wrap } = ctx;
  const entry = log.data(game.id);
  if (entry.stage && entry.stage !== UNSORTED) fact(playerTexts.progress, entry.stage);
  if (entry.rating > 0) fact(playerTexts.myRating, playerTexts.star.repeat(entry.rating));
  if (entry.minutes > 0) fact(playerTexts.sessionLength, playerTexts.minutes(entry.minutes));
  else if (log.typical(game.id)) fact(playerTexts.typicalSession, playerTexts.minutes(log.typical(game.id)));
  if (Array.isArray(entry.tags) && entry.tags.length) fact(playerTexts.tags, entry.tags.join(playerTexts.tagJoin));

  const top = [];
  if (entry.resume) top.push(wrap('pickUp', node('h2', '', playerTexts.pickUp), node('p', 'memo', entry.resume)));
  const tasks = Array.isArray(entry.tasks) ? entry.tasks : [];
  if (tasks.length) top.push(summaryChecklist(ctx, game, tasks));
  body.prepend(...top);
  actions.append(
    queueButton(ctx, game),
    ctx.btn(playerTexts.history, () => ctx.showHistory(game), 'link', 'clock'),
  );
}
