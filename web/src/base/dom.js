// Small element builders. Text always goes in as text; no markup is ever built from a string.
import { iconPaths } from './icons.js';

const SVG = 'http://www.w3.org/2000/svg';

// Enter in a one-line field presses the form's button, as a form's submit would; `wants` narrows
// which Enter does (a composer's Ctrl+Enter).
export function enterPresses(input, button, wants = () => true) {
  input.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && wants(e)) {
      e.preventDefault();
      button.click();
    }
  });
}

// Reduced motion, the user's or the system's, as the body's class "still" marks it.
export const isStill = (doc) => doc.body.classList.contains('still');

// Runs fn once the page's load event has passed (at once when it has).
export function whenLoaded(doc, fn) {
  if (doc.readyState === 'complete') fn();
  else doc.defaultView.addEventListener('load', () => fn(), { once: true });
}

export function createDom(doc) {
  const $ = (id) => doc.getElementById(id);

  function node(tag, cls = '', text) {
    const el = doc.createElement(tag);
    if (cls) el.className = cls;
    // An empty text is still a text node; no text at all leaves the element empty.
    if (text !== undefined) el.append(doc.createTextNode(String(text)));
    return el;
  }

  function wrap(cls, ...children) {
    const el = node('div', cls);
    el.append(...children);
    return el;
  }

  function icon(name, cls = '') {
    const i = node('i', cls);
    i.setAttribute('aria-hidden', 'true');
    const svg = doc.createElementNS(SVG, 'svg');
    svg.setAttribute('viewBox', '0 0 24 24');
    const path = doc.createElementNS(SVG, 'path');
    path.setAttribute('d', iconPaths[name] || '');
    svg.append(path);
    i.append(svg);
    return i;
  }

  // The shell document writes icons as <i data-icon="name">; they become real icons once.
  function replaceIcons(root = doc) {
    for (const el of root.querySelectorAll('[data-icon]')) {
      const made = icon(el.getAttribute('data-icon'), el.className);
      el.replaceWith(made);
    }
  }

  return { $, node, wrap, icon, replaceIcons };
}
