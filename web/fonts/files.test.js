import { test } from 'node:test';
import assert from 'node:assert/strict';
import JSZip from '../vendor/jszip.js';
import {
  cleanFamilyName, couldntUse, fontFilesFrom, guessFontCat, ufButton, ufPlan, ufStart, ufSummary, ufWarnings,
} from './files.js';
import { makeFont } from './fixtures.js';

const face = (file, family, subfamily, weight, italic = false, extra = {}) =>
  ({ name: file, bytes: makeFont({ family, subfamily, weight, italic, ...extra }) });

async function picked(list) {
  const { files, bad } = await fontFilesFrom(list);
  assert.deepEqual(bad, []);
  return ufStart(files);
}

const uses = (pending) => Object.fromEntries(pending.files.map((f) => [f.name, f.use]));
const planFaces = (plan) => plan.fonts.map((f) => [f.name, Object.fromEntries(Object.entries(f.faces).map(([v, file]) => [v, file.name]))]);

test('the face planner', async () => {
  // Four files of one family: one font with four faces.
  const four = await picked([
    face('Crisp-Bold.ttf', 'Crisp', 'Bold', 700),
    face('Crisp-Regular.ttf', 'Crisp', 'Regular', 400),
    face('Crisp-BoldItalic.ttf', 'Crisp', 'Bold Italic', 700, true),
    face('Crisp-Italic.ttf', 'Crisp', 'Italic', 400, true),
  ]);
  assert.deepEqual(uses(four), {
    'Crisp-Bold.ttf': 'bold', 'Crisp-Regular.ttf': 'regular', 'Crisp-BoldItalic.ttf': 'bolditalic', 'Crisp-Italic.ttf': 'italic',
  });
  four.rights = true;
  assert.deepEqual(planFaces(ufPlan(four)), [['Crisp', {
    bold: 'Crisp-Bold.ttf', regular: 'Crisp-Regular.ttf', bolditalic: 'Crisp-BoldItalic.ttf', italic: 'Crisp-Italic.ttf',
  }]]);
  assert.deepEqual(ufButton(four), { label: 'Add Font (4 files)', disabled: false, title: '' });
  assert.equal(ufSummary(four), 'All 4 files are used. Tessary will add: Crisp (Regular, Italic, Bold, Bold Italic)');

  // 300, 400 and 700: the main font, and a Light font of its own that borrows the bold.
  const three = await picked([
    face('Dune-Light.ttf', 'Dune', 'Light', 300),
    face('Dune-Regular.ttf', 'Dune', 'Regular', 400),
    face('Dune-Bold.ttf', 'Dune', 'Bold', 700),
  ]);
  assert.deepEqual(uses(three), { 'Dune-Light.ttf': 'sep', 'Dune-Regular.ttf': 'regular', 'Dune-Bold.ttf': 'bold' });
  three.rights = true;
  const plan = ufPlan(three);
  assert.deepEqual(planFaces(plan), [
    ['Dune', { regular: 'Dune-Regular.ttf', bold: 'Dune-Bold.ttf' }],
    ['Dune Light', { regular: 'Dune-Light.ttf', bold: 'Dune-Bold.ttf' }],
  ]);
  assert.equal(ufButton(three).label, 'Add 2 Fonts (3 files)');
  assert.equal(ufSummary(three),
    'All 3 files are used. Tessary will add: Dune (Regular, Bold); Dune Light (Regular, bold from Dune)');

  // A bold file alone becomes the regular face.
  const bold = await picked([face('Solo-Bold.ttf', 'Solo', 'Bold', 700)]);
  assert.deepEqual(uses(bold), { 'Solo-Bold.ttf': 'regular' });
  bold.rights = true;
  assert.deepEqual(ufButton(bold), { label: 'Add Font', disabled: false, title: '' });
  assert.equal(ufSummary(bold), 'The file is used. Tessary will add: Solo (Regular)');

  // Two Regular files: the second becomes a font of its own, named by its weight.
  const twice = await picked([face('A.ttf', 'Twin', 'Regular', 400), face('B.ttf', 'Twin', 'Regular', 400)]);
  assert.deepEqual(uses(twice), { 'A.ttf': 'regular', 'B.ttf': 'sep' });
});

test('the add button waits for a regular face, distinct faces and the licence box', async () => {
  const pending = await picked([face('R.ttf', 'Mark', 'Regular', 400), face('I.ttf', 'Mark', 'Italic', 400, true)]);
  assert.deepEqual(ufButton(pending), { label: 'Add Font (2 files)', disabled: true, title: 'Tick the licence box first' });
  pending.rights = true;
  pending.files[1].use = 'regular';
  assert.equal(ufButton(pending).title, 'Two files have the same style');
  pending.files[0].use = 'skip';
  pending.files[1].use = 'italic';
  assert.equal(ufButton(pending).title, 'One file needs to be the Regular style');
  assert.equal(ufSummary(pending), '1 of 2 files are used. Tessary will add: nothing yet');
  pending.files[1].use = 'regular';
  pending.name = '  ';
  assert.equal(ufButton(pending).disabled, true);
});

test('picked files: archives, web fonts and other files', async () => {
  const zip = new JSZip();
  zip.file('Family[wght].ttf', makeFont({ family: 'Family', subfamily: 'Regular' }));
  zip.file('static/Family-Regular.ttf', makeFont({ family: 'Family', subfamily: 'Regular' }));
  zip.file('static/Family-Bold.ttf', makeFont({ family: 'Family', subfamily: 'Bold', weight: 700 }));
  zip.file('__MACOSX/static/._Family-Regular.ttf', new Uint8Array([0, 5, 22, 7]));
  zip.file('OFL.txt', 'licence');
  const withStatic = await zip.generateAsync({ type: 'uint8array' });

  const empty = new JSZip();
  empty.file('readme.txt', 'no fonts');
  const noFonts = await empty.generateAsync({ type: 'uint8array' });

  const { files, bad } = await fontFilesFrom([
    { name: 'family.zip', bytes: withStatic },
    { name: 'empty.zip', bytes: noFonts },
    { name: 'broken.zip', bytes: new Uint8Array([0x50, 0x4b, 3, 4, 1, 2, 3]) },
    { name: 'fonts.rar', bytes: new Uint8Array(10) },
    { name: 'Web.woff2', bytes: makeFont({ signature: 'wOF2' }) },
    { name: 'notes.txt', bytes: new TextEncoder().encode('hello there, not a font') },
    { name: 'Loose.otf', bytes: makeFont({ family: 'Loose', signature: 'OTTO' }) },
  ]);
  assert.deepEqual(files.map((f) => f.name), ['Family-Regular.ttf', 'Family-Bold.ttf', 'Loose.otf']);
  assert.deepEqual(bad, [
    'empty.zip (no TTF or OTF fonts inside)',
    'broken.zip (couldn’t open the zip)',
    'fonts.rar (unpack it first, or use a .zip)',
    'Web.woff2 (web font: use the .ttf or .otf version)',
    'notes.txt',
  ]);
  assert.equal(couldntUse(bad.slice(0, 2)), 'Couldn’t use: empty.zip (no TTF or OTF fonts inside), broken.zip (couldn’t open the zip)');
  assert.equal(couldntUse([]), '');
});

test('family names and categories from the files', async () => {
  const cases = [
    ['OpenSans-Bold', 'Open Sans'],
    ['EBGaramond', 'EB Garamond'],
    ['My_Hand-Regular', 'My Hand'],
    ['Quirk Serif Bold Italic', 'Quirk Serif'],
    ['Brush "Script"; }', 'Brush Script'],
  ];
  for (const [raw, want] of cases) assert.equal(cleanFamilyName(raw), want, raw);
  for (const [name, cat] of [['Quick Brush', 'script'], ['Calligraphia', 'script'], ['Nord Grotesk', 'sans'],
    ['Old Gothic', 'sans'], ['Plain Book', 'serif']]) {
    assert.equal(guessFontCat(name), cat, name);
  }
  // Without a family in the file, the file name without its face word.
  const pending = await picked([{ name: 'Harbour_Hand-Bold.otf', bytes: makeFont({ names: [{ platform: 3, id: 2, text: 'Bold' }], weight: 700 }) }]);
  assert.equal(pending.name, 'Harbour Hand');
  assert.equal(pending.cat, 'script');
});

test('embedding warnings for the used files', async () => {
  const pending = await picked([
    face('Tight.ttf', 'Tight', 'Regular', 400, false, { fsType: 2 }),
    face('Tight-Bold.ttf', 'Tight', 'Bold', 700, false, { fsType: 2 }),
    face('Tight-Italic.ttf', 'Tight', 'Italic', 400, true, { fsType: 4 }),
  ]);
  const [restricted, viewPrint] = ufWarnings(pending);
  assert.match(restricted, /^The font file says it must not be embedded\. Tight\.ttf, Tight-Bold\.ttf are marked “Restricted License”/);
  assert.equal(viewPrint, 'This font allows embedding for viewing and printing only. That’s fine for ebooks and print PDFs.');
  pending.files[1].use = 'skip';
  assert.match(ufWarnings(pending)[0], /Tight\.ttf is marked/);
  // The warning does not stop the font from being added.
  pending.rights = true;
  assert.equal(ufButton(pending).disabled, false);
});
