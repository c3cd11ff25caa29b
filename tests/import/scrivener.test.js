// Writing projects with a binder, built here as their folders are laid out:
// the Draft in binder order becomes parts and chapters with their scenes,
// synopses, status and labels; excluded documents stay out; ids in the
// binder never reach files the project does not list; damaged, empty,
// deep and huge projects give the author's message, quickly.
import '../../web/testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import JSZip from '../../web/vendor/jszip.js';
import { convertOther } from '../../web/import/other-formats.js';
import { bookFromConv, importFile, newBatch, setImportSeams } from '../../web/import/manuscript.js';
import { scrivConv, scrivFromFiles, statusOf, labelOf, partOfProject, NOT_A_PROJECT, NO_DRAFT, EMPTY_DRAFT, UNREADABLE, MAX_ITEMS } from '../../web/import/scrivener.js';

const rtf = (text) => `{\\rtf1\\ansi {\\fonttbl\\f0 Times;}\\f0 ${text}\\par}`;
const zipOf = async (files) => {
  const zip = new JSZip();
  for (const [name, data] of Object.entries(files)) zip.file(name, data);
  return zip.generateAsync({ type: 'uint8array' });
};

// A binder item: [type, uuid, title, meta, children].
const item = (type, uuid, title, { include = 'Yes', status = '', label = '' } = {}, children = []) =>
  `<BinderItem UUID="${uuid}" Type="${type}"><Title>${title}</Title><MetaData><IncludeInCompile>${include}</IncludeInCompile>`
  + `${status ? `<StatusID>${status}</StatusID>` : ''}${label ? `<LabelID>${label}</LabelID>` : ''}</MetaData>`
  + (children.length ? `<Children>${children.join('')}</Children>` : '') + '</BinderItem>';
const scrivx = (draft, { props = '<ProjectProperties><ProjectTitle>The Salt Road</ProjectTitle><FullName>Ines Varga</FullName></ProjectProperties>' } = {}) =>
  `<?xml version="1.0" encoding="UTF-8"?><ScrivenerProject Version="2.0"><Binder>${draft}`
  + `${item('ResearchFolder', 'R1', 'Research', {}, [item('Text', 'R2', 'Notes on salt')])}</Binder>`
  + '<LabelSettings><Labels><Label ID="1" Color="0.85 0.3 0.25">Concept</Label><Label ID="2" Color="0.2 0.45 0.8">Draft</Label></Labels></LabelSettings>'
  + '<StatusSettings><StatusItems><Status ID="1">To Do</Status><Status ID="2">First Draft</Status><Status ID="3">Revised Draft</Status><Status ID="4">Done</Status></StatusItems></StatusSettings>'
  + `${props}</ScrivenerProject>`;

const DRAFT = item('DraftFolder', 'D0', 'Draft', {}, [
  item('Folder', 'P1', 'The Crossing', { status: '3' }, [
    item('Folder', 'C1', 'The Ferry', { status: '2', label: '1' }, [
      item('Text', 'S1', 'Dawn'), item('Text', 'S2', 'Noon'), item('Text', 'SX', 'Cut scene', { include: 'No' }), item('Text', 'S3', 'Dusk'),
    ]),
    item('Text', 'C2', 'Home', { status: '4', label: '2' }),
  ]),
]);

function project(draft = DRAFT, extra = {}, root = 'Salt.scriv/') {
  return {
    [`${root}Salt.scrivx`]: scrivx(draft),
    [`${root}Files/Data/S1/content.rtf`]: rtf('The ferry left at dawn.{\\footnote First note.}'),
    [`${root}Files/Data/S1/synopsis.txt`]: 'Mira leaves.',
    [`${root}Files/Data/S2/content.rtf`]: rtf('Stalls of saffron.{\\footnote Second note.}'),
    [`${root}Files/Data/SX/content.rtf`]: rtf('This scene was cut.'),
    [`${root}Files/Data/S3/content.rtf`]: rtf('The lamps were lit.'),
    [`${root}Files/Data/C2/content.rtf`]: rtf('{\\i Home} again.'),
    [`${root}Files/Data/C2/synopsis.txt`]: 'She returns.',
    [`${root}Files/Data/R2/content.rtf`]: rtf('Research stays out.'),
    ...extra,
  };
}

test('the Draft becomes a part and its chapters; scenes joined by breaks; synopsis, status and label per chapter', async () => {
  const conv = await convertOther(await zipOf(project()), 'zip', 'Salt.zip');
  assert.equal(conv.kind, 'scriv');
  const book = await bookFromConv(conv, { name: 'Salt.scriv' }, 'scriv');
  assert.equal(book.title, 'The Salt Road');
  assert.equal(book.author, 'Ines Varga');
  const body = book.elements.filter((el) => ['part', 'chapter'].includes(el.type));
  assert.deepEqual(body.map((el) => [el.type, el.title, el.status || '', el.label || '']),
    [['part', 'The Crossing', 'revised', ''], ['chapter', 'The Ferry', 'draft', 'red'], ['chapter', 'Home', 'final', 'blue']]);
  const [, one, two] = body;
  assert.equal((one.html.match(/<hr>/g) || []).length, 2, 'three scenes, two breaks');
  assert.match(one.html, /dawn[\s\S]*saffron[\s\S]*lamps/);
  assert.doesNotMatch(one.html, /cut/);
  assert.equal(one.synopsis, 'Dawn: Mira leaves.');
  assert.equal(two.synopsis, 'She returns.');
  assert.match(two.html, /<em>Home<\/em> again/);
  assert.deepEqual(Object.values(book.notes).map((n) => n.html.replace(/<[^>]*>/g, '')).sort(), ['First note.', 'Second note.']);
  assert.ok(!book.elements.some((el) => /Research/.test(el.html || '')));
});

test('older projects name their files by number; a project folder’s name titles it when the project has none', async () => {
  const draft = `<BinderItem ID="0" Type="DraftFolder"><Title>Manuscript</Title><Children><BinderItem ID="7" Type="Text"><Title>Opening</Title></BinderItem></Children></BinderItem>`;
  const files = {
    'My_Salt-Road.scrivx': scrivx(draft, { props: '' }),
    'Files/Docs/7.rtf': rtf('Old layout text.'),
    'Files/Docs/7_synopsis.txt': 'Old synopsis.',
  };
  const source = scrivFromFiles(Object.entries(files).map(([name, text]) => ({ name, bytes: new TextEncoder().encode(text) })));
  const conv = await scrivConv(source, 'My_Salt-Road.scriv');
  assert.equal(conv.title, 'My Salt Road');
  assert.match(conv.html, /<h1>Opening<\/h1>[\s\S]*Old layout text/);
  assert.deepEqual(conv.meta, [{ synopsis: 'Old synopsis.', status: '', label: '' }]);
});

test('ids in the binder never become paths: only files the project lists are read, by exact name', async () => {
  const draft = item('DraftFolder', 'D0', 'Draft', {}, [
    item('Text', '../../secret', 'Sneaky'), item('Text', 'S1', 'Fine'),
  ]);
  const files = project(draft, { 'secret/content.rtf': rtf('SECRET TEXT'), 'Salt.scriv/Files/Data/../../secret/content.rtf': rtf('SECRET TEXT') });
  const conv = await convertOther(await zipOf(files), 'zip', 'Salt.zip');
  assert.doesNotMatch(conv.html, /SECRET/);
  assert.match(conv.html, /<h1>Sneaky<\/h1>[\s\S]*<h1>Fine<\/h1>[\s\S]*dawn/);
});

test('status names and label colours', () => {
  for (const [name, status] of [['Final', 'final'], ['Done', 'final'], ['Complete', 'final'], ['Revised Draft', 'revised'], ['Second Draft', 'revised'],
    ['First Draft', 'draft'], ['To Do', 'todo'], ['todo', 'todo'], ['Idea', 'todo'], ['Outline', 'todo'], ['Waiting', ''], ['', '']]) {
    assert.equal(statusOf(name), status, name);
  }
  for (const [color, label] of [['0.85 0.3 0.25', 'red'], ['0.3 0.6 0.35', 'green'], ['0.55 0.56 0.58', 'gray'], ['1 1', ''], ['red', '']]) {
    assert.equal(labelOf(color), label, color);
  }
});

const bigDraft = (n) => item('DraftFolder', 'D0', 'Draft', {}, Array.from({ length: n }, (_, i) => `<BinderItem UUID="U${i}" Type="Text"><Title>T${i}</Title></BinderItem>`));
let deep = '<BinderItem UUID="L" Type="Text"><Title>Leaf</Title></BinderItem>';
for (let i = 0; i < 200; i++) deep = `<BinderItem UUID="F${i}" Type="Folder"><Title>F${i}</Title><Children>${deep}</Children></BinderItem>`;

for (const [name, files, message] of [
  ['no project file', { 'Salt.scriv/Files/Data/S1/content.rtf': rtf('x') }, null],
  ['no Draft folder', { 'Salt.scriv/Salt.scrivx': scrivx('') }, NO_DRAFT],
  ['an empty Draft', { 'Salt.scriv/Salt.scrivx': scrivx(item('DraftFolder', 'D0', 'Draft', {}, [item('Text', 'A', 'Gone', { include: 'No' })])) }, EMPTY_DRAFT],
  ['a damaged project file', { 'Salt.scriv/Salt.scrivx': '<ScrivenerProject><Binder>' }, UNREADABLE],
  ['a project file only in __MACOSX', { '__MACOSX/Salt.scriv/._Salt.scrivx': scrivx(DRAFT) }, null],
  ['folders nested 200 deep', { 'Salt.scriv/Salt.scrivx': scrivx(item('DraftFolder', 'D0', 'Draft', {}, [deep])) }, UNREADABLE],
  ['more binder items than any project has', { 'Salt.scriv/Salt.scrivx': scrivx(bigDraft(MAX_ITEMS + 5)) }, UNREADABLE],
]) {
  test(`a Scrivener project with ${name} is refused in the author’s words`, async () => {
    const started = Date.now();
    const bytes = await zipOf(files);
    if (message === null) {
      // A ZIP without a project file is not one: no converter reads it; named .scriv it is told so.
      assert.equal(await convertOther(bytes, 'zip', 'Salt.zip'), null);
      await assert.rejects(convertOther(bytes, 'scriv', 'Salt.scriv'), { message: NOT_A_PROJECT });
    } else {
      await assert.rejects(convertOther(bytes, 'zip', 'Salt.zip'), { message });
    }
    assert.ok(Date.now() - started < 10000);
  });
}

test('a .scrivx alone and a .scriv that is no archive are pointed to the project import', async () => {
  setImportSeams({ convertOther });
  for (const name of ['Salt.scrivx', 'Salt.scriv']) {
    const batch = newBatch();
    assert.equal(await importFile({ name, bytes: new TextEncoder().encode('<ScrivenerProject/>') }, batch), null);
    // Outside the desktop program the advice is to compress the project.
    assert.deepEqual(batch.reasons, [partOfProject(name, false)]);
    assert.match(batch.reasons[0], /^“Salt\.scrivx?” is a Scrivener project, or part of one\. To bring the whole project in, compress/);
  }
});
