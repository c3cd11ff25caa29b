// The editor's markup kept block by block: after any change it reads what
// innerHTML reads (the editor's own marks left out), and it knows which
// blocks changed since the text was last seen clean.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import './test-kit.js';
import { watchedMarkup, changedSinceClean, markClean } from './markup-watch.js';

const START = '<p>One <em>two</em> three.</p><blockquote><p>Quoted <a href="#x">link</a>.</p></blockquote>'
  + '<p data-include="print">Print only.</p><ul><li>a</li><li>b</li></ul><p>Last &amp; least.</p>';

function editorWith(html) {
  const editor = document.createElement('div');
  editor.innerHTML = html;
  document.body.replaceChildren(editor);
  return editor;
}

// What innerHTML gives with the editor's marks taken off a copy.
function expected(editor) {
  const copy = editor.cloneNode(true);
  for (const el of copy.querySelectorAll('.caret-here, .picked')) {
    el.classList.remove('caret-here', 'picked');
    if (!el.getAttribute('class')) el.removeAttribute('class');
  }
  return copy.innerHTML;
}

const q = (editor, sel) => editor.querySelector(sel);

// Each change is made after the markup was read once, so that a change the
// kept markup misses shows as a difference.
const CHANGES = [
  ['text typed deep inside a block', (e) => { q(e, 'a').firstChild.appendData('s'); }],
  ['an attribute of a nested element', (e) => { q(e, 'a').setAttribute('href', '#y'); }],
  ['a block taken out', (e) => { q(e, 'ul').remove(); }],
  ['a block put in', (e) => { e.children[1].after(Object.assign(document.createElement('h2'), { textContent: 'New' })); }],
  ['a node moved from one block to another', (e) => { e.lastElementChild.append(q(e, 'em')); }],
  ['a block changed while out of the editor, then put back', (e) => {
    const p = e.firstElementChild;
    p.remove();
    return () => {
      p.firstChild.data = 'Changed ';
      p.classList.add('x');
      e.append(p);
    };
  }],
  ['an element unwrapped into its block', (e) => { const em = q(e, 'em'); em.replaceWith(...em.childNodes); }],
  ['the whole text replaced', (e) => { e.innerHTML = '<p>Fresh</p><p data-edge="1"><br></p>'; }],
  ['loose text, a comment and characters to escape at the top', (e) => {
    e.prepend('a < b & c\u00a0d > e');
    e.append(document.createComment(' note '));
  }],
  ['the caret block and a picked break marked', (e) => {
    q(e, '[data-include]').classList.add('caret-here');
    e.append(Object.assign(document.createElement('hr'), { className: 'picked' }));
  }],
  ['a marked block typed into', (e) => {
    const p = q(e, '[data-include]');
    p.classList.add('caret-here');
    return () => { p.firstChild.appendData('!'); };
  }],
  ['an edge paragraph filled', (e) => {
    e.insertAdjacentHTML('afterbegin', '<p data-edge="1"><br></p>');
    return () => { e.firstChild.removeAttribute('data-edge'); e.firstChild.textContent = 'Typed'; };
  }],
];

test('the kept markup reads what the editor holds after every kind of change', () => {
  for (const [name, change] of CHANGES) {
    const editor = editorWith(START);
    assert.equal(watchedMarkup(editor).raw, expected(editor), `${name}: before`);
    const more = change(editor);
    assert.equal(watchedMarkup(editor).raw, expected(editor), name);
    if (typeof more === 'function') {
      more();
      assert.equal(watchedMarkup(editor).raw, expected(editor), `${name}: then`);
    }
    // Reading leaves the editor's own marks in place.
    assert.equal(watchedMarkup(editor).raw, expected(editor), `${name}: again`);
    assert.equal(watchedMarkup(editor).edged, expected(editor).includes('data-edge'), `${name}: edge`);
  }
});

test('the editor keeps its own marks while they are left out of the markup', () => {
  const editor = editorWith('<p data-include="ebook" class="caret-here">A</p><hr class="picked">');
  assert.equal(watchedMarkup(editor).raw, '<p data-include="ebook">A</p><hr>');
  assert.equal(editor.innerHTML, '<p data-include="ebook" class="caret-here">A</p><hr class="picked">');
});

test('the blocks changed since the text was last seen clean', () => {
  const editor = editorWith(START);
  assert.equal(changedSinceClean(editor), null, 'not known before a first look');
  markClean(editor);
  assert.deepEqual(changedSinceClean(editor), []);
  const [first, quote, , list] = editor.children;
  q(editor, 'a').firstChild.appendData('s');
  first.setAttribute('style', 'color: red');
  list.remove();
  const added = document.createElement('div');
  editor.append(added);
  assert.deepEqual(new Set(changedSinceClean(editor)), new Set([quote, first, added]), 'a removed block is no longer asked about');
  markClean(editor);
  assert.deepEqual(changedSinceClean(editor), []);
});

test('a long text just put in is read whole at first, and kept block by block in the background', async () => {
  const editor = editorWith(Array.from({ length: 250 }, (_, i) => `<p>Paragraph ${i}.</p>`).join(''));
  const tick = () => new Promise((resolve) => setTimeout(resolve, 0));
  assert.equal(watchedMarkup(editor), null, 'the caller reads the whole text itself');
  editor.children[200].firstChild.appendData(' Changed before it was kept.');
  await tick();
  editor.children[10].firstChild.appendData(' Changed after.');
  editor.children[10].classList.add('caret-here');
  let kept = null;
  for (let i = 0; i < 20 && !kept; i++) {
    await tick();
    kept = watchedMarkup(editor);
  }
  assert.ok(kept, 'every block kept after a few slices');
  assert.equal(kept.raw, expected(editor));
});
