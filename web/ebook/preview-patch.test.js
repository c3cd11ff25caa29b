// Changes made in place in the laid-out preview: where a part's markup
// changed, and the page changed only there.
import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { applyPatch, planPatch, planTarget } from './preview-patch.js';

const section = (inner) => `<section data-i="3" id="pv-c3"><h1 class="title">Three</h1><div class="text">${inner}</div></section>`;

test('only the changed blocks are put in place, inside the innermost block holding them', () => {
  // Each case: the text before and after; the path and run the plan names.
  const cases = [
    ['a paragraph changed', '<p>a</p><p>b</p><p>c</p>', '<p>a</p><p>b, typed</p><p>c</p>', [1], 1, 1],
    ['a paragraph added', '<p>a</p><p>c</p>', '<p>a</p><p>b</p><p>c</p>', [1], 1, 0],
    ['a paragraph gone', '<p>a</p><p>b</p><p>c</p>', '<p>a</p><p>c</p>', [1], 1, 1],
    ['inside a quotation', '<p>a</p><blockquote><p>q</p><p>r</p></blockquote>', '<p>a</p><blockquote><p>q</p><p>r!</p></blockquote>', [1, 1], 1, 1],
  ];
  for (const [name, before, after, path, from, count] of cases) {
    const plan = planPatch(section(before), section(after), document);
    assert.deepEqual({ path: plan.path, from: plan.from, count: plan.count }, { path, from, count }, name);
    const live = document.createElement('div');
    live.innerHTML = section(before);
    const target = planTarget(live.firstElementChild, plan);
    const kept = [...target.childNodes].filter((n, i) => i < plan.from || i >= plan.from + plan.count);
    applyPatch(target, plan, plan.html);
    assert.equal(live.innerHTML, section(after), name);
    assert.ok(kept.length && kept.every((n) => n.parentNode === target), `${name}: the unchanged blocks stay the same nodes`);
  }
  // The part's own element changed (another number, another id): no plan.
  assert.equal(planPatch(section('<p>a</p>'), section('<p>a</p>').replace('data-i="3"', 'data-i="4"'), document), null);
  // A page whose structure is no longer the one planned on: no target.
  const plan = planPatch(section('<p>a</p><p>b</p>'), section('<p>a</p><p>b!</p>'), document);
  const live = document.createElement('div');
  live.innerHTML = section('<p>a</p>');
  assert.equal(planTarget(live.firstElementChild, plan), null);
});
