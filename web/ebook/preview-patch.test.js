// Changes made in place in the laid-out preview: where a part's markup
// changed, and the page changed only there.
import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  applyPatch, applyTextEdits, hyphenateNodes, hyphensAround, planPatch, planTarget, recheckHyphens, textEdits,
} from './preview-patch.js';
import { softHyphens, resetSoftHyphens } from './preview-soft-hyphens.js';
import { loadHyphenator } from '../print/engine/hyphenate.js';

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

test('a run of edits, each planned on the markup of the one before, keeps the page in step', () => {
  const texts = [
    '<p>a</p><p>b</p><blockquote><p>q</p></blockquote><p>c</p>',
    '<p>a</p><p>b, typed</p><blockquote><p>q</p></blockquote><p>c</p>',
    '<p>a</p><p>b, typed</p><blockquote><p>q!</p></blockquote><p>c</p>',
    '<p>a</p><blockquote><p>q!</p></blockquote><p>c</p>',
    '<p>a</p><p>b</p><blockquote><p>q</p></blockquote><p>c</p>',
    '<p>a</p><p>b, typed</p><blockquote><p>q</p></blockquote><p>c</p>',
  ];
  const live = document.createElement('div');
  live.innerHTML = section(texts[0]);
  for (let i = 1; i < texts.length; i++) {
    const plan = planPatch(section(texts[i - 1]), section(texts[i]), document);
    const target = planTarget(live.firstElementChild, plan);
    assert.ok(target, `edit ${i}`);
    applyPatch(target, plan, plan.html);
    assert.equal(live.innerHTML, section(texts[i]), `edit ${i}`);
  }
});

test('soft hyphens in blocks put in place end as a full layout puts them, whether their styles were guessed right or not', async () => {
  const h = await loadHyphenator('en');
  softHyphens(document.createElement('div'), { lang: 'en', load: () => h });
  await new Promise((resolve) => setImmediate(resolve));
  document.head.innerHTML = '<style>.text p { hyphens: auto } .text p:first-child, .text p:last-child, .text p.plain { hyphens: manual }</style>';
  const words = 'hyphenation of typesetting';
  const three = '<p>a</p><p>b</p><p>c</p>';
  // Each case: the text before and after; whether the styles guessed from
  // the blocks around were right (null: not all could be guessed); whether
  // the new words take soft hyphens.
  const cases = [
    ['a paragraph changed', three, `<p>a</p><p>b ${words}</p><p>c</p>`, true, true],
    ['a first paragraph changed', three, `<p>a ${words}</p><p>b</p><p>c</p>`, true, false],
    ['the last two joined, the last now styled otherwise', three, `<p>a</p><p>b ${words}</p>`, false, false],
    ['a plain paragraph in place of a hyphenated one', three, `<p>a</p><p class="plain">${words}</p><p>c</p>`, null, false],
    ['in a quotation', '<p>a</p><blockquote><p>q</p><p>r</p><p>s</p></blockquote>',
      `<p>a</p><blockquote><p>q</p><p>r ${words}</p><p>s</p></blockquote>`, true, true],
  ];
  for (const [name, before, after, right, hyphenated] of cases) {
    const live = document.createElement('div');
    live.innerHTML = section(before);
    document.body.replaceChildren(live);
    const plan = planPatch(section(before), section(after), document);
    const target = planTarget(live.firstElementChild, plan);
    const around = hyphensAround(target, plan);
    const check = hyphenateNodes(applyPatch(target, plan, plan.html), h, true, around);
    assert.equal(check !== null, right !== null, `${name}: guessed`);
    assert.equal(recheckHyphens(check, h), right === false, `${name}: put right`);
    // The same text laid out whole.
    const whole = document.createElement('div');
    whole.innerHTML = section(after);
    document.body.append(whole);
    softHyphens(whole, { lang: 'en' });
    assert.equal(live.innerHTML, whole.innerHTML, name);
    assert.equal(live.innerHTML.includes('hy\u00adphen'), hyphenated, `${name}: hyphenated`);
  }
  resetSoftHyphens();
});

test('typing changes the text of the laid-out block in place, ending as putting a new block in would', async () => {
  const h = await loadHyphenator('en');
  document.head.innerHTML = '<style>.text p { hyphens: auto } .text p:first-child { hyphens: manual }</style>';
  const words = 'hyphenation of typesetting';
  const three = `<p>a</p><p>b <em>c</em> typesetting</p><p>d</p>`;
  // Each case: the text after; whether it is a change of text alone.
  const cases = [
    ['words typed at the end', `<p>a</p><p>b <em>c</em> typesetting ${words}</p><p>d</p>`, true],
    ['words typed in an emphasis', `<p>a</p><p>b <em>c ${words}</em> typesetting</p><p>d</p>`, true],
    ['words typed in a first paragraph, which keeps its hyphens off', `<p>a ${words}</p><p>b <em>c</em> typesetting</p><p>d</p>`, true],
    ['an emphasis taken off', '<p>a</p><p>b c typesetting</p><p>d</p>', false],
    ['a class put on', '<p>a</p><p class="x">b <em>c</em> typesetting</p><p>d</p>', false],
  ];
  for (const [name, after, inPlace] of cases) {
    const pages = [];
    for (const way of ['new block', 'in place']) {
      const live = document.createElement('div');
      live.innerHTML = section(three);
      document.body.append(live);
      // The page as laid out: soft hyphens where the full layout puts them.
      hyphenateNodes([...live.querySelectorAll('.text > p')], h, true);
      const plan = planPatch(section(three), section(after), document);
      const target = planTarget(live.firstElementChild, plan);
      const edits = way === 'in place' ? textEdits(target, plan, h, true) : null;
      if (way === 'in place') assert.equal(edits !== null, inPlace, `${name}: in place`);
      if (edits) {
        const block = target.childNodes[plan.from];
        applyTextEdits(edits);
        assert.equal(target.childNodes[plan.from], block, `${name}: the same block`);
      } else hyphenateNodes(applyPatch(target, plan, plan.html), h, true);
      pages.push(live.innerHTML);
    }
    assert.equal(pages[1], pages[0], name);
  }
  document.body.replaceChildren();
});
