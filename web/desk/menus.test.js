// The menu model, its shortcuts, the palette's scoring and the native menu
// description: tables of cases.
import '../testing/dom.js';
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { LATER, MENU_NAMES, keyText, menuModelOf, resetMenuActions, setMenuActions, walkModel } from './menu-model.js';
import { dispatchKey, fitMenubar, renderMenubar, setMenuSource, shortcutRows } from './menu-bar.js';
import { nativeAccel, nativeMenuSpec, eventAccel } from './native-menu.js';
import { cmdCollect, cmdRows, cmdScore, MAX_ROWS } from '../look/palette.js';

const ran = [];
const BOOK = { id: 'b1', title: 'Salt', elements: [{ id: 'c1', type: 'chapter', title: 'One', html: '<p>x</p>' }] };
const NAMES = ['library', 'newBook', 'open', 'close', 'save', 'saveAs', 'history', 'undo', 'redo', 'delete', 'addChapter',
  'bold', 'generate', 'goList', 'goText', 'zoomIn', 'zoomOut', 'zoomReset', 'palette', 'shortcuts', 'import', 'exportWord'];

beforeEach(() => {
  ran.length = 0;
  resetMenuActions();
  setMenuActions(Object.fromEntries(NAMES.map((n) => [n, () => ran.push(n)])));
});

const model = (cx = {}) => menuModelOf({ book: BOOK, desktop: true, ...cx });

function key(init, target = document.body) {
  const e = new window.KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
  Object.defineProperty(e, 'target', { value: target });
  return e;
}

test('the model has the eleven menus in order; entries not built yet are greyed with a hint, never silent', () => {
  const m = model();
  assert.deepEqual(m.map(([n]) => n), MENU_NAMES);
  let later = 0;
  walkModel(m, (item) => {
    if (!item.later) return;
    later++;
    assert.equal(item.disabled(), true, item.label);
    assert.equal(item.hint, LATER, item.label);
  });
  assert.ok(later > 20);
  const file = m.find(([n]) => n === 'File')[1].filter((i) => i !== '-').map((i) => i.label);
  assert.deepEqual(file.slice(0, 4), ['Library…', 'New Book', 'New Box Set…', 'Open…']);
});

test('without a book the book menus are greyed, Undo and the others that are safe stay', () => {
  const m = model({ book: null });
  const item = (menu, label) => m.find(([n]) => n === menu)[1].find((i) => i && i.label === label);
  assert.equal(item('Chapter', 'Add Chapter').disabled(), true);
  assert.equal(item('Publish', 'Generate Books…').disabled(), true);
  assert.equal(item('Edit', 'Undo').disabled?.() ?? false, false);
  assert.equal(item('File', 'Open…').disabled?.() ?? false, false);
});

test('key text off and on the Mac', () => {
  for (const [item, pc, mac] of [
    [{ key: 's' }, 'Ctrl+S', '⌘S'],
    [{ key: 's', shift: true }, 'Ctrl+Shift+S', '⇧⌘S'],
    [{ key: '1', alt: true }, 'Ctrl+Alt+1', '⌥⌘1'],
    [{ key: 'Backspace' }, 'Ctrl+Backspace', '⌘⌫'],
    [{ key: 'Enter' }, 'Ctrl+Enter', '⌘↩'],
    [{ key: 'F11', plain: true }, 'F11', 'F11'],
    [{ key: 'f', ctrl: true }, 'Ctrl+F', '⌃⌘F'],
  ]) {
    assert.equal(keyText(item, false), pc);
    assert.equal(keyText(item, true), mac);
  }
});

test('shortcuts: the keys the menus show work off the Mac; the editor keeps its own keys', async () => {
  const editor = document.createElement('div');
  editor.id = 'editor';
  editor.setAttribute('contenteditable', 'true');
  document.body.append(editor);
  const cx = { desktop: true, mac: false, palette: () => ran.push('palette'), shortcuts: () => ran.push('shortcuts'), linkBox: () => ran.push('link') };
  const cases = [
    ['Ctrl+Shift+E runs Generate Books', { key: 'E', code: 'KeyE', ctrlKey: true, shiftKey: true }, document.body, ['generate'], true],
    ['Ctrl+B stays the editor’s bold', { key: 'b', code: 'KeyB', ctrlKey: true }, editor, [], false],
    ['Ctrl+Y stays redo in the editor', { key: 'y', code: 'KeyY', ctrlKey: true }, editor, [], false],
    ['Ctrl+Alt+1 goes to the chapter list', { key: '¡', code: 'Digit1', ctrlKey: true, altKey: true }, editor, ['goList'], true],
    ['Ctrl+Alt+2 goes to the text', { key: '2', code: 'Digit2', ctrlKey: true, altKey: true }, document.body, ['goText'], true],
    ['Ctrl+= is Bigger', { key: '=', code: 'Equal', ctrlKey: true }, document.body, ['zoomIn'], true],
    ['Ctrl+- is Smaller', { key: '-', code: 'Minus', ctrlKey: true }, document.body, ['zoomOut'], true],
    ['Ctrl+0 is Actual Size', { key: '0', code: 'Digit0', ctrlKey: true }, document.body, ['zoomReset'], true],
    ['Ctrl+Backspace in the text deletes a word', { key: 'Backspace', code: 'Backspace', ctrlKey: true }, editor, [], false],
    ['Ctrl+Backspace outside the text removes the element', { key: 'Backspace', code: 'Backspace', ctrlKey: true }, document.body, ['delete'], true],
    ['Ctrl+K opens the palette', { key: 'k', code: 'KeyK', ctrlKey: true }, document.body, ['palette'], true],
    ['Ctrl+/ opens the shortcuts', { key: '/', code: 'Slash', ctrlKey: true }, document.body, ['shortcuts'], true],
    ['Ctrl+S saves', { key: 's', code: 'KeyS', ctrlKey: true }, editor, ['save'], true],
    ['Ctrl+X is left to the system', { key: 'x', code: 'KeyX', ctrlKey: true }, editor, [], false],
  ];
  for (const [name, init, target, expect, consumed] of cases) {
    ran.length = 0;
    const e = key(init, target);
    const took = dispatchKey(e, model(), cx);
    await new Promise((r) => setTimeout(r, 2));
    assert.deepEqual({ took, prevented: e.defaultPrevented, ran: [...ran] }, { took: consumed, prevented: consumed, ran: expect }, name);
  }

  // Ctrl+K over selected text in the editor links it, before any item is matched.
  editor.innerHTML = '<p>some words</p>';
  const text = editor.querySelector('p').firstChild;
  document.getSelection().setBaseAndExtent(text, 0, text, 4);
  ran.length = 0;
  dispatchKey(key({ key: 'k', code: 'KeyK', ctrlKey: true }, editor), model(), cx);
  assert.deepEqual(ran, ['link']);
  document.getSelection().removeAllRanges();
  editor.remove();
});

test('a disabled item’s shortcut runs nothing and it is not in the palette', async () => {
  resetMenuActions();
  setMenuActions({ palette: () => {}, generate: () => ran.push('generate') });
  const noBook = menuModelOf({ book: null, desktop: true });
  const e = key({ key: 'E', code: 'KeyE', ctrlKey: true, shiftKey: true });
  dispatchKey(e, noBook, { desktop: true, mac: false });
  await new Promise((r) => setTimeout(r, 2));
  assert.deepEqual(ran, []);
  const labels = cmdCollect({ book: null, model: noBook }).map((x) => x.label);
  assert.ok(!labels.includes('Generate Books…'));
  assert.ok(!labels.includes('Check Spelling…'), 'not built yet, so not offered');
});

test('palette scores: a word starting a word of the name beats alias hits; near misses; a word matching nothing drops the entry', () => {
  const spelling = { kind: 'Command', label: 'Check Spelling…', path: 'Edit', alias: 'spelling spell check' };
  const health = { kind: 'Command', label: 'Manuscript Health Check…', path: 'Edit', alias: 'grammar spelling style' };
  const chapter = { kind: 'Command', label: 'Add Chapter', path: 'Chapter', alias: '' };
  for (const [entry, words, score] of [
    [spelling, ['spel'], 9.5],
    [health, ['spel'], 4.5],
    [chapter, ['chaptr'], 3],
    [chapter, ['add'], 12],
    [chapter, ['apter'], 6],
    [chapter, ['add', 'zebra'], 0],
    [{ kind: 'Command', label: 'Bold', path: 'Edit › Special Characters', alias: '' }, ['bold'], 11],
  ]) assert.equal(cmdScore(entry, words), score, `${entry.label} / ${words}`);
  const rows = cmdRows([health, spelling, chapter], 'spel', { book: BOOK, searchText: () => {} });
  assert.deepEqual(rows.map((r) => r.label), ['Check Spelling…', 'Manuscript Health Check…', 'Search the book’s text for “spel”']);
  const many = Array.from({ length: 80 }, (_, i) => ({ kind: 'Chapter', label: `Chapter ${i}`, path: '' }));
  assert.equal(cmdRows(many, 'chapter', { book: BOOK, searchText: () => {} }).length, MAX_ROWS + 1);
  assert.equal(cmdRows(many, '', {}).length, MAX_ROWS);
});

test('the palette collects elements, then commands with their path and key', () => {
  const entries = cmdCollect({ book: BOOK, typeLabel: () => 'Chapter', selectElement: () => {}, model: model(), keyText: (i) => keyText(i, false) });
  assert.deepEqual(entries[0], { ...entries[0], kind: 'Chapter', label: 'One' });
  const generate = entries.find((e) => e.label === 'Generate Books…');
  assert.deepEqual([generate.kind, generate.path, generate.key], ['Command', 'Publish', 'Ctrl+Shift+E']);
  assert.match(generate.alias, /epub/);
});

test('the Keyboard Shortcuts rows: fixed rows first, then each menu path and key once', () => {
  const rows = shortcutRows(model(), false);
  assert.deepEqual(rows[0], ['Go to the menu bar (then the arrow keys)', 'F10']);
  assert.deepEqual(rows[2], ['Go to the chapter list', 'Ctrl+Alt+1']);
  assert.ok(rows.some(([p, k]) => p === 'Publish ▸ Generate Books…' && k === 'Ctrl+Shift+E'));
  const keys = rows.slice(8).map(([, k]) => k);
  assert.equal(new Set(keys).size, keys.length);
});

test('a narrow bar shows only "Menu" (and the brand), listing every menu but the application menu', () => {
  setMenuSource(() => model());
  const host = document.createElement('div');
  document.body.append(host);
  renderMenubar(host);
  const nav = host.querySelector('.menubar');
  const shown = () => [...nav.querySelectorAll('.mb-title')].filter((t) => !t.hidden).map((t) => t.textContent);
  Object.defineProperty(nav, 'clientWidth', { configurable: true, value: 1200 });
  Object.defineProperty(nav, 'scrollWidth', { configurable: true, value: 900 });
  fitMenubar();
  assert.deepEqual(shown(), MENU_NAMES);
  Object.defineProperty(nav, 'clientWidth', { configurable: true, value: 300 });
  fitMenubar();
  assert.deepEqual(shown(), ['Tessary', 'Menu']);
  nav.querySelector('[data-menu="Menu"]').click();
  const listed = [...document.querySelectorAll('.mb-menu .mb-label')].map((l) => l.textContent);
  assert.deepEqual(listed, MENU_NAMES.slice(1).map((n) => `${n} ›`));
  document.querySelectorAll('.mb-menu').forEach((m) => m.remove());
  host.remove();
});

test('native menu: accelerators, separators, roles and the no-book greying', () => {
  for (const [item, text] of [
    [{ key: 's', shift: true }, 'Shift+Cmd+S'],
    [{ key: '[', ctrl: true }, 'Ctrl+Cmd+BracketLeft'],
    [{ key: '=', alt: true }, 'Alt+Cmd+Equal'],
    [{ key: 'F11', plain: true }, null],
    [{}, null],
  ]) assert.equal(nativeAccel(item), text);
  assert.equal(eventAccel({ code: 'KeyS', key: 'S', shiftKey: true }), 'Shift+Cmd+S');
  assert.equal(eventAccel({ code: 'IntlBackslash', key: '<' }), 'Cmd+Backquote');
  const run = () => {};
  const { menus, byId } = nativeMenuSpec([
    ['File', ['-', { label: 'Open…', key: 'o', run }, '-', '-', { label: 'Cut', run }, { label: 'Gone', hidden: () => true, run }, '-']],
    ['Chapter', [{ label: 'Add Chapter', run }, { label: 'Empty', sub: () => [] }]],
  ], { bookOpen: false });
  assert.deepEqual(menus[0].items, [{ id: 'm1', label: 'Open…', key: 'Cmd+O', enabled: true }, { sep: true }, { role: 'cut' }]);
  assert.equal(menus[1].items[0].enabled, false);
  assert.deepEqual(menus[1].items[1].items.map((i) => i.label), ['None']);
  assert.equal(byId.get('m1').label, 'Open…');
});

test('Chapter › Add Element lists the groups under their headings and adds the type chosen', () => {
  setMenuActions({ addElement: (t) => ran.push(`add:${t}`) });
  const m = model({ addGroups: [{ name: 'Body', types: ['chapter', 'part'], labels: { chapter: 'Chapter', part: 'Part' } }, { name: 'Back matter', types: ['about'], labels: { about: 'About the Author' } }] });
  const add = m.find(([n]) => n === 'Chapter')[1].find((i) => i.label === 'Add Element');
  const items = add.sub();
  assert.deepEqual(items.map((i) => (i === '-' ? '-' : `${i.heading ? '#' : ''}${i.label}`)), ['#Body', 'Chapter', 'Part', '-', '#Back matter', 'About the Author']);
  items[5].run();
  assert.deepEqual(ran, ['add:about']);
});

test('Chapter › Convert To, Include In, Begin On and Heading show the selected element’s settings and change them', () => {
  setMenuActions({ setElement: (what, value) => ran.push(`${what}:${value}`), elementAction: (name) => ran.push(`act:${name}`) });
  const groups = [{ name: 'Body', types: ['chapter', 'prologue'], labels: { chapter: 'Chapter', prologue: 'Prologue' } }];
  const element = { type: 'chapter', text: true, numberable: true, numbered: true, include: 'all', begin: 'right', showHeading: true };
  const chapter = model({ addGroups: groups, element }).find(([n]) => n === 'Chapter')[1].filter(Boolean);
  const sub = (label) => chapter.find((i) => i.label === label).sub().filter((i) => i !== '-');
  const ticks = (items) => items.filter((i) => !i.heading).map((i) => `${i.checked?.() ? '✓' : ''}${i.label}${i.disabled?.() ? ' (off)' : ''}`);
  assert.deepEqual(ticks(sub('Convert To')), ['✓Chapter', 'Prologue']);
  assert.deepEqual(ticks(sub('Include In')), ['✓All Editions', 'Ebooks Only (off)', 'Print Only (off)'], 'a chapter is in every edition');
  assert.deepEqual(ticks(sub('Begin On')), ['Left Side of Spread', '✓Right Side of Spread', 'Either Side of Spread']);
  assert.deepEqual(ticks(sub('Heading')), ['Clear Title', `Add Heading Image… (off)`, 'Remove Heading Image (off)', '✓Display Heading In Book']);
  sub('Convert To')[2].run();
  sub('Begin On')[0].run();
  sub('Heading')[3].run();
  chapter.find((i) => i.label === 'Numbered').run();
  chapter.find((i) => i.label === 'Split Chapter at Cursor').run();
  assert.deepEqual(ran, ['type:prologue', 'begin:left', 'heading:false', 'numbered:false', 'act:split']);
  // A prologue may be left out of an edition; without a book the entries wait.
  const prologue = model({ addGroups: groups, element: { ...element, type: 'prologue', numberable: false } }).find(([n]) => n === 'Chapter')[1].filter(Boolean);
  assert.deepEqual(prologue.find((i) => i.label === 'Include In').sub().filter((i) => i !== '-').map((i) => Boolean(i.disabled?.())), [false, false, false]);
  assert.equal(prologue.some((i) => i.label === 'Numbered'), false);
  const none = model({ book: null, addGroups: groups, element }).find(([n]) => n === 'Chapter')[1].filter(Boolean);
  assert.equal(none.find((i) => i.label === 'Convert To').later, true);
});
