import { test } from 'node:test';
import assert from 'node:assert/strict';
import { chooseTarget } from './preview-place.js';

const elements = [
  { type: 'title' }, { type: 'toc' }, { type: 'prologue' }, { type: 'chapter' }, { type: 'chapter' }, { type: 'about' },
];
const parts = [{ index: -1 }, ...elements.map((el, index) => ({ index }))];
const held = { index: 4, fraction: 0.6 };
const before = { index: 1, fraction: 0.5 };
const base = { elements, parts, before, selected: 3 };

test('where the preview goes, in order of precedence', () => {
  const cases = [
    // A design just picked: the start of the held chapter; a held page elsewhere gives the sample chapter.
    ['design picked, held chapter', { held, jump: true, focus: { choosingDesigns: true, designPicked: true } }, { index: 4, fraction: 0 }],
    ['design picked, held about page', { held: { index: 5, fraction: 0.2 }, focus: { choosingDesigns: true, designPicked: true } }, { index: 3, fraction: 0 }],
    ['heading feature edited, selected prologue', { selected: 2, focus: { choosingDesigns: true, feature: 'heading' } }, { index: 2, fraction: 0 }],
    ['first paragraph feature, selection not a chapter', { selected: 5, focus: { choosingDesigns: true, feature: 'firstpara' } }, { index: 3, fraction: 0 }],
    // Otherwise a held place wins, even over a jump.
    ['held place', { held, jump: true }, held],
    // Jumps.
    ['Title Info: the title page', { jump: true, focus: { titleInfo: true } }, { index: 0, fraction: 0 }],
    ['Title Info’s cover tab: the cover', { jump: true, focus: { titleInfo: true, coverTab: true } }, { index: -1, fraction: 0 }],
    ['a feature being edited: its example', { jump: true, focus: { feature: 'breaks', featureExample: 4 } }, { index: 4, fraction: 0 }],
    ['choosing designs: the sample chapter', { jump: true, selected: 5, focus: { choosingDesigns: true } }, { index: 3, fraction: 0 }],
    ['the selected element', { jump: true, selected: 5 }, { index: 5, fraction: 0 }],
    // Nothing asked: the place shown before.
    ['no jump', { selected: 5 }, before],
    ['a jump to an element the preview does not show', { jump: true, selected: 9 }, before],
  ];
  for (const [name, args, want] of cases) assert.deepEqual(chooseTarget({ ...base, ...args }), want, name);
});

test('the cover tab without a cover in this edition falls back to the title page', () => {
  const noCover = parts.slice(1);
  assert.deepEqual(chooseTarget({ ...base, parts: noCover, jump: true, focus: { titleInfo: true, coverTab: true } }), { index: 0, fraction: 0 });
});

test('a book without chapters keeps the held place while designs are chosen', () => {
  const only = [{ type: 'title' }, { type: 'about' }];
  const got = chooseTarget({
    elements: only, parts: [{ index: 0 }, { index: 1 }], held: { index: 1, fraction: 0.3 }, focus: { choosingDesigns: true, designPicked: true },
  });
  assert.deepEqual(got, { index: 1, fraction: 0.3 });
  assert.equal(chooseTarget({ elements: only, parts: [] }), null);
});
