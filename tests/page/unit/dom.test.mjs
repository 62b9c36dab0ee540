import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createDom } from '../../../web/src/base/dom.js';
import { iconPaths } from '../../../web/src/base/icons.js';

// Just enough of a document for the element builders: elements, text nodes, attributes.
function fakeDocument() {
  const make = (tag, ns = null) => {
    const el = {
      tagName: tag,
      ns,
      className: '',
      attrs: {},
      childNodes: [],
      append(...kids) {
        for (const k of kids) this.childNodes.push(typeof k === 'string' ? { text: k } : k);
      },
      setAttribute(k, v) {
        this.attrs[k] = String(v);
      },
      set textContent(v) {
        this.childNodes = v === '' ? [] : [{ text: v }];
      },
    };
    return el;
  };
  return {
    createElement: (tag) => make(tag),
    createElementNS: (ns, tag) => make(tag, ns),
    createTextNode: (text) => ({ text }),
  };
}

test('node: an empty text is an empty text node, no text is no node', () => {
  const { node, wrap } = createDom(fakeDocument());
  const rows = [
    [undefined, []],
    ['', ['']],
    ['Quick start', ['Quick start']],
    [0, ['0']],
  ];
  for (const [text, want] of rows) {
    const el = node('span', 'label', text);
    assert.equal(el.className, 'label');
    assert.deepEqual(
      el.childNodes.map((c) => c.text),
      want,
      String(text),
    );
  }
  const a = node('b');
  const b = node('i');
  assert.deepEqual(wrap('pair', a, b).childNodes, [a, b]);
});

test('icons: 45 names, each one path in a 24 by 24 box, hidden from assistive technology', () => {
  const names =
    'chat calendar compass health home store library user download expand check right left arrow external refresh search grid list min max close play star settings sun moon sunrise sunset brush plus up down pad copy link bag picture clock heart folder shuffle pause trophy lock';
  assert.deepEqual(Object.keys(iconPaths).sort(), names.split(' ').sort());
  const telling = {
    check: 'M5 12l5 5L20 6',
    min: 'M4 12h16',
    max: 'M5 5h14v14H5z',
    close: 'M5 5l14 14M19 5 5 19',
    play: 'M6 4v16l14-8z',
    plus: 'M4 12h16M12 4v16',
  };
  for (const [name, d] of Object.entries(telling)) assert.equal(iconPaths[name], d, name);
  const { icon } = createDom(fakeDocument());
  const i = icon('play', 'big');
  assert.equal(i.className, 'big');
  assert.equal(i.attrs['aria-hidden'], 'true');
  const [svg] = i.childNodes;
  assert.equal(svg.attrs.viewBox, '0 0 24 24');
  assert.deepEqual(
    svg.childNodes.map((p) => p.attrs.d),
    ['M6 4v16l14-8z'],
  );
});
