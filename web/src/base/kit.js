// The page kit: buttons whose failures become notices, the toast, and the one modal dialog that
// every dialog of the page shares. A failure of a button never escapes to the page.
import { pageTexts } from './texts.js';
import { isStill } from './dom.js';

// The one way a rejection becomes the text the page shows: the native side rejects with its
// message itself; a page error shows as the browser writes it.
export function failureText(err) {
  if (err instanceof Error) return `Error: ${err.message}`;
  return String(err);
}

// tour and scenery are reached when used (both are built after the kit): a new dialog skips the
// tour and leaves the scenery.
export function createKit({ doc, $, node, wrap, icon, clock, tour, scenery }) {
  const modal = $('modal');
  const panel = $('panel');
  const toast = $('notice');
  let toastTimer = 0;
  // A notice shown by the same step that then opens or closes the dialog (a failure followed by
  // hide, a warning followed by popup) is that step's message: it moves with the dialog instead
  // of being wiped. Older notices go as before. The step ends when its synchronous run does.
  let fresh = false;

  const still = () => isStill(doc);

  function notice(text) {
    (modal.open ? modal : doc.body).append(toast);
    toast.textContent = String(text);
    toast.hidden = false;
    if (!fresh) {
      fresh = true;
      Promise.resolve().then(() => {
        fresh = false;
      });
    }
    if (!still()) toast.animate([{ opacity: 0 }, { opacity: 1 }], { duration: 200 });
    clock.clearTimeout(toastTimer);
    toastTimer = clock.setTimeout(() => {
      toast.hidden = true;
    }, 4400);
  }

  function guarded(handler) {
    return async (event) => {
      try {
        await handler(event);
      } catch (err) {
        notice(failureText(err));
      }
    };
  }

  function btn(label, action, cls = '', iconName = '', tip = '') {
    const b = node('button', cls);
    b.type = 'button';
    if (iconName) b.append(icon(iconName));
    if (label !== '') b.append(doc.createTextNode(String(label)));
    if (tip) {
      b.title = tip;
      b.setAttribute('aria-label', tip);
    }
    b.addEventListener('click', guarded(action));
    return b;
  }

  function glyph(iconName, tip, action, extra = '') {
    return btn('', action, `bare ${extra}`.trim(), iconName, tip);
  }

  const select = (label, options, value, onChange) => makeSelect(node, label, options, value, onChange);
  const field = (label, value, onInput) => makeField({ node, wrap, icon }, label, value, onInput);

  function clearLabels(cls) {
    if (cls === 'tour') return;
    modal.removeAttribute('aria-label');
    modal.removeAttribute('aria-labelledby');
    tour.skip();
  }

  function popup(title, cls = '') {
    clearLabels(cls);
    if (scenery.scenery) scenery.setScenery(false);
    if (!fresh) {
      clock.clearTimeout(toastTimer);
      toast.hidden = true;
      doc.body.append(toast);
    }
    panel.replaceChildren();
    modal.className = cls;
    if (title) panel.append(node('h2', '', title));
    if (!modal.open) modal.showModal();
    if (fresh) modal.append(toast);
    modal.scrollTop = 0;
    $('dismiss').focus({ preventScroll: true });
    if (!still()) riseIn(panel);
    return panel;
  }

  function hide() {
    clearLabels(modal.className);
    if (modal.open) {
      modal.close();
      restyleBehind(doc);
    }
    panel.replaceChildren();
    doc.body.append(toast);
    if (fresh) return;
    clock.clearTimeout(toastTimer);
    toast.hidden = true;
  }

  const emptyBlock = (picture, title, text, ...buttons) =>
    makeEmptyBlock({ node, wrap }, picture, title, text, buttons);

  const confirmAction = (title, text, label, action, danger = false) =>
    drawConfirm({ popup, panel, node, wrap, btn, hide }, title, text, label, action, danger);

  wireModal(modal, $('dismiss'), hide);

  return { notice, guarded, btn, glyph, select, field, popup, hide, confirmAction, emptyBlock, modal, panel };
}

// Options are texts, or [value, text] pairs where the value is not what the player reads.
function makeSelect(node, label, options, value, onChange) {
  const s = node('select');
  s.setAttribute('aria-label', label);
  for (const option of options) {
    const [v, text] = Array.isArray(option) ? option : [option, option];
    const o = node('option', '', text);
    o.value = v;
    s.append(o);
  }
  s.value = value;
  s.addEventListener('change', () => onChange(s.value));
  return s;
}

function makeField({ node, wrap, icon }, label, value, onInput) {
  const input = node('input');
  input.type = 'search';
  input.placeholder = label;
  input.setAttribute('aria-label', label);
  input.value = value;
  input.addEventListener('input', () => onInput(input.value));
  return wrap('field', icon('search'), input);
}

// The blank state of a listing: a haloed picture, a heading, a line and its ways out.
function makeEmptyBlock({ node, wrap }, picture, title, text, buttons) {
  return wrap('empty', wrap('halo', picture), node('h2', '', title), node('p', '', text), wrap('pair', ...buttons));
}

function riseIn(panel) {
  panel.animate(
    [
      { opacity: 0, transform: 'translateY(7px)' },
      { opacity: 1, transform: 'none' },
    ],
    {
      duration: 225,
      easing: 'cubic-bezier(.22,.82,.22,1)',
    },
  );
}

function drawConfirm({ popup, panel, node, wrap, btn, hide }, title, text, label, action, danger) {
  popup(title);
  panel.append(
    node('p', 'confirmText', text),
    wrap(
      'pair end',
      btn(pageTexts.cancel, hide),
      btn(
        label,
        async () => {
          hide();
          await action();
        },
        danger ? 'danger' : 'main',
      ),
    ),
  );
}

// Escape, a click on the backdrop and the dismiss button close the dialog.
function wireModal(modal, dismiss, hide) {
  modal.addEventListener('cancel', (e) => {
    e.preventDefault();
    hide();
  });
  modal.addEventListener('click', (e) => {
    if (e.target === modal && !inside(modal, e)) hide();
  });
  dismiss.addEventListener('click', () => hide());
}

// A click on the dialog element itself lands inside its box when it hits the padding, outside on
// the backdrop.
function inside(modal, e) {
  const r = modal.getBoundingClientRect();
  return e.clientX >= r.left && e.clientX <= r.right && e.clientY >= r.top && e.clientY <= r.bottom;
}

// The window's engine can leave what stood behind a closed dialog drawn but blocked: an element
// keeps the style it had while the dialog was open until something restyles it (a view switch,
// a resize), and clicks pass through it to <main>. So every close restyles the whole page behind
// the dialog on the spot: each element's style follows body[data-shut] (style.css), which flips.
function restyleBehind(doc) {
  doc.body.dataset.shut = doc.body.dataset.shut === 'odd' ? 'even' : 'odd';
  doc.defaultView.getComputedStyle(doc.body.firstElementChild).getPropertyValue('--shut');
}
