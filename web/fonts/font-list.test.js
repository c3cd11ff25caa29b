import { window } from '../testing/dom.js';
import { test, before, beforeEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { IDBFactory } from 'fake-indexeddb';
import { resetStoreForTests } from '../book/store.js';
import { resetSeams, setSeams } from '../book/seams.js';
import { USER_FONT_DATA, dropCatalogueEntry, fontById } from './catalogue.js';
import { registerUserFont } from './user-fonts.js';
import { chooseFont, setFontRole } from './choose.js';
import { emptyListText, fontListEntries, fontNotes, openFontChooser, renderFontList, setFontListView } from './font-list.js';
import { makeFont } from './fixtures.js';

// Toasts hide on a timer; a mock clock lets the test process end at once.
before(() => mock.timers.enable({ apis: ['setTimeout'] }));

const toastText = () => document.querySelector('#toast .toast-text').textContent;
let book;
let steps;

beforeEach(async () => {
  for (const id of Object.keys(USER_FONT_DATA)) dropCatalogueEntry(id);
  document.body.innerHTML = '';
  await resetStoreForTests(new IDBFactory());
  resetSeams();
  book = { title: 'The Long Harbour', fonts: {} };
  steps = [];
  setSeams({
    currentBook: () => book,
    keepBookForUndo: () => steps.push('keep'),
    recordBookChange: () => steps.push('record'),
    persist: () => steps.push('persist'),
    renderAll: () => steps.push('render'),
  });
  setFontListView({ cat: 'all', search: '' });
});

test('choosing a font is one undoable step with its message', async () => {
  const cases = [
    ['head', 'lora', 'Headings now use Lora'],
    ['body', 'lora', 'Body text now uses Lora'],
    ['num', 'cinzel', 'Chapter numbers now use Cinzel'],
    ['printBody', 'crimson-pro', 'The paperback’s text now uses Crimson Pro'],
  ];
  for (const [role, id, message] of cases) {
    setFontRole(role);
    steps.length = 0;
    await chooseFont(id);
    assert.equal(book.fonts[role], id);
    assert.equal(toastText(), message);
    assert.deepEqual(steps, ['keep', 'record', 'persist', 'render']);
  }
  setFontRole('head');
  await chooseFont('');
  assert.equal('head' in book.fonts, false);
  assert.equal(toastText(), 'Back to the style’s font');
  // An id that is not in the catalogue changes nothing.
  steps.length = 0;
  await chooseFont('user-missing');
  assert.deepEqual(steps, []);
});

test('notes after a font’s name depend on the role', () => {
  registerUserFont({ id: 'g-rubik', name: 'Rubik', cat: 'sans', source: 'google' }, { regular: makeFont() });
  registerUserFont({ id: 'user-mine', name: 'Mine', cat: 'serif' }, { regular: makeFont(), italic: makeFont({ italic: true }) });
  const cases = [
    ['lora', 'body', ''],
    ['manrope', 'body', ' · no italic: Tessary slants it'],
    ['manrope', 'head', ' · no italic'],
    ['great-vibes', 'body', ' · no italic: Tessary slants it · may be hard to read as body text'],
    ['great-vibes', 'drop', ' · no italic'],
    ['rye', 'printBody', ' · no italic: Tessary slants it · may be hard to read as body text · Western European languages only'],
    ['arvo', 'head', ' · Western European languages only'],
    ['g-rubik', 'head', ' · from Google ☁ · no italic'],
    ['user-mine', 'body', ' · yours'],
  ];
  for (const [id, role, notes] of cases) assert.equal(fontNotes(fontById(id), role), notes, `${id} ${role}`);
});

test('the list filters by category and search, and says why it is empty', () => {
  assert.deepEqual(fontListEntries('mono', '').map((f) => f.id), ['ibm-plex-mono']);
  assert.deepEqual(fontListEntries('all', 'GARAMOND').map((f) => f.id), ['eb-garamond', 'cormorant-garamond']);
  assert.deepEqual(fontListEntries('mine', ''), []);
  assert.equal(emptyListText('mine', ''), 'Fonts you add appear here. Click “Add Your Own Font…” below to add a font you hold a licence for.');
  assert.equal(emptyListText('google', ''), 'Fonts you add from Google appear here. Click “More Fonts from Google…” below to browse them.');
  assert.equal(emptyListText('serif', 'zzz'), 'No fonts match “zzz”.');

  registerUserFont({ id: 'g-rubik', name: 'Rubik', cat: 'sans', source: 'google' }, { regular: makeFont() });
  registerUserFont({ id: 'user-mine', name: 'Mine', cat: 'serif' }, { regular: makeFont() });
  assert.deepEqual(fontListEntries('mine', '').map((f) => f.id), ['user-mine']);
  assert.deepEqual(fontListEntries('google', '').map((f) => f.id), ['g-rubik']);
  assert.ok(fontListEntries('sans', '').some((f) => f.id === 'g-rubik'));
});

test('the font chooser shows samples for the role and chooses on click', async () => {
  const { list, close } = openFontChooser('drop');
  const rows = list.querySelectorAll('.font-row');
  assert.equal(rows.length, 1 + 98);
  assert.equal(rows[0].querySelector('.font-sample').textContent, 'Style default');
  const lora = list.querySelector('.font-row[data-id="lora"]');
  assert.equal(lora.querySelector('.font-sample').textContent, 'A B C D E F G');
  assert.equal(lora.querySelector('.font-sample').style.fontFamily.replace(/"/g, "'"), "'Lora', Georgia, serif");

  lora.querySelector('.font-pick').click();
  await new Promise((r) => setImmediate(r));
  assert.equal(book.fonts.drop, 'lora');
  assert.ok(list.querySelector('.font-row[data-id="lora"]').classList.contains('chosen'));

  // Search and category narrow the list; a user font joining shows at once.
  document.querySelector('.font-search').value = 'vibes';
  document.querySelector('.font-search').dispatchEvent(new window.Event('input'));
  assert.deepEqual([...list.querySelectorAll('.font-row[data-id]')].map((r) => r.dataset.id), ['great-vibes']);
  document.querySelector('.font-cat[data-cat="mine"]').click();
  assert.equal(list.querySelector('.font-empty').textContent, 'No fonts match “vibes”.');
  document.querySelector('.font-search').value = '';
  document.querySelector('.font-search').dispatchEvent(new window.Event('input'));
  registerUserFont({ id: 'user-late', name: 'Late Serif', cat: 'serif' }, { regular: makeFont() });
  assert.deepEqual([...list.querySelectorAll('.font-row[data-id]')].map((r) => r.dataset.id), ['user-late']);
  close();

  // Other roles: the book's title as the sample; the paperback's own default row.
  setFontListView({ cat: 'all', search: '' });
  const printList = openFontChooser('printBody').list;
  assert.equal(printList.querySelector('.font-row .font-sample').textContent, 'Same as the ebook');
  assert.equal(printList.querySelector('.font-row[data-id="lora"] .font-sample').textContent, 'It was a bright cold day in April');
  setFontRole('num');
  renderFontList(printList);
  assert.equal(printList.querySelector('.font-row[data-id="lora"] .font-sample').textContent, 'The Long Harbour');
});
