// The Notes tab: the game's collection and notes, and what the player module adds to the form.
import { libraryTexts } from './texts.js';
import { noteEntry, collectionNames } from './rules.js';

// What the player typed on the Notes tab and has not saved: it outlives tab switches and
// redraws of the same game's page (a game stopping redraws it), and goes when the notes are
// saved or the page is left. `fields` by the field's accessible name; `tasks` is the player
// module's own list.
export const freshDraft = (g, inLibrary) => ({ id: g.id, inLibrary, fields: {}, tasks: null });

export function notesTab(ctx, g, body) {
  const { node, wrap, btn, save, notice, notes, player, listed, clearFilters, state, render, page } = ctx;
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
  const edit = player.edit(g, page.draft);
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
        page.draft = freshDraft(g, page.draft.inLibrary);
        if (!listed().some((x) => x.id === g.id)) clearFilters();
        state.detailTab = 'Overview';
        render();
        notice(libraryTexts.changesSaved);
      },
      'main',
      'check',
    ),
  );
  keepTyped(page.draft, form);
  body.append(form);
}

// Puts back what was typed into the form's named fields and notes every further change.
function keepTyped(draft, form) {
  const fields = draft.fields;
  for (const el of form.querySelectorAll('input[aria-label], textarea[aria-label], select[aria-label]')) {
    const name = el.getAttribute('aria-label');
    if (Object.hasOwn(fields, name)) el.value = fields[name];
    const note = () => (fields[name] = el.value);
    el.addEventListener('input', note);
    el.addEventListener('change', note);
  }
}
