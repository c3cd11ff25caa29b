// The element settings panel under the head row (the gear): type, editions,
// the print side it begins on, heading and numbering, and the links that
// add a subtitle or chapter author, reset the title, split and merge.
import { state } from '../state.js';
import { persist, renderAll } from '../book/seams.js';
import { esc } from '../book/text.js';
import { EMPTY_HTML } from '../book/record.js';
import { ADD_GROUPS, HEAD_IMAGE_TYPES, TYPES, isTextType } from '../book/types.js';
import { displayTitle } from '../render/labels.js';
import { numbering } from '../render/numbers.js';
import { ed, sel } from './editor-state.js';
import { keepBookForUndo, markBookChange } from './book-undo.js';
import { splitAtCursor, mergeWithNext, clearTitle } from './split.js';

/** Types that may carry a subtitle under their heading. */
export const SUBTITLE_TYPES = Object.freeze(['chapter', 'part', 'volume', 'prologue', 'epilogue', 'foreword', 'introduction', 'preface', 'afterword', 'uncategorized']);

const INCLUDE_CHOICES = [['all', 'All Editions'], ['ebook', 'Ebooks Only'], ['print', 'Print Only']];
const BEGIN_CHOICES = [['right', 'Right Side of Spread'], ['left', 'Left Side of Spread'], ['either', 'Either Side of Spread']];
const NUMBERED_TYPES = new Set(['chapter', 'part', 'volume']);

/** Whether the heading-image link leads anywhere yet (the heading pictures install it). */
let headImageAction = null;
export function setHeadImageAction(fn) {
  headImageAction = typeof fn === 'function' ? fn : null;
}

/** Changes an element's type the way the type selector does. */
export function changeType(el, type, index, book = state.book) {
  if (!TYPES[type] || el.type === type) return;
  const untitled = !String(el.title ?? '').trim();
  if (untitled && NUMBERED_TYPES.has(el.type) && !NUMBERED_TYPES.has(type)) {
    el.title = displayTitle(el, index, numbering(book), book);
  }
  el.type = type;
  delete el.showHeading;
  delete el.includeIn;
  if (TYPES[type].kind === 'text' && !(typeof el.html === 'string' && el.html.trim())) el.html = EMPTY_HTML;
  if (type === 'toc' && !el.tocOptions) el.tocOptions = { chaptersInParts: true };
}

function change(fn) {
  const el = sel();
  if (!el) return;
  keepBookForUndo();
  fn(el);
  markBookChange();
  persist();
  renderAll();
}

const option = ([value, label], current) => `<option value="${esc(value)}"${value === current ? ' selected' : ''}>${esc(label)}</option>`;

function typeOptions(current) {
  return ADD_GROUPS.map((g) => `<optgroup label="${esc(g.name)}">`
    + g.types.map((t) => option([t, TYPES[t].label], current)).join('') + '</optgroup>').join('');
}

/** Draws the panel for the selected element (while it is open). */
export function renderSettings() {
  const panel = ed.screen?.querySelector('#elSettings');
  const gear = ed.screen?.querySelector('#elGear');
  const el = sel();
  if (!panel) return;
  if (gear) gear.setAttribute('aria-expanded', String(!panel.hidden));
  if (panel.hidden || !el) return;
  const text = isTextType(el.type);
  const { include, begin, showHeading } = elementSettings(el);
  const links = [];
  if (SUBTITLE_TYPES.includes(el.type) && typeof el.subtitle !== 'string') links.push(['subtitle', 'Add subtitle']);
  if (headImageAction && HEAD_IMAGE_TYPES.includes(el.type) && !el.headImage) links.push(['headimg', 'Add heading image…']);
  if (TYPES[el.type]?.author && typeof el.author !== 'string') links.push(['author', 'Add chapter author']);
  links.push(['cleartitle', 'Clear title']);
  if (text) links.push(['split', 'Split chapter at cursor'], ['merge', 'Merge with next chapter']);
  panel.innerHTML = `<div class="set-grid">
      <label>Type <select data-set="type">${typeOptions(el.type)}</select></label>
      <label>Include in <select data-set="include">${INCLUDE_CHOICES.map((c) => option(c, include)).join('')}</select></label>
      <label>Begin on (print) <select data-set="begin">${BEGIN_CHOICES.map((c) => option(c, begin)).join('')}</select></label>
      <label class="set-check"><input type="checkbox" data-set="heading"${showHeading ? ' checked' : ''}> Show heading</label>
      ${NUMBERED_TYPES.has(el.type) ? `<label class="set-check"><input type="checkbox" data-set="numbered"${el.numbered !== false ? ' checked' : ''}> Numbered</label>` : ''}
    </div>
    <div class="set-links">${links.map(([act, label]) => `<button type="button" class="link" data-set-act="${act}">${esc(label)}</button>`).join('')}</div>`;
}

const ACTIONS = {
  subtitle: () => change((el) => { el.subtitle = ''; }),
  author: () => change((el) => { el.author = ''; }),
  headimg: () => headImageAction && headImageAction(sel()),
  cleartitle: () => clearTitle(),
  split: () => splitAtCursor(),
  merge: () => mergeWithNext(),
};

/**
 * Changes one setting of the selected element, as the panel's fields and
 * the Chapter menu do: `what` is "type", "include", "begin", "heading" or
 * "numbered". A value equal to the type's default is stored as no value.
 */
export function setElementSetting(what, value) {
  if (what === 'type') change((el) => changeType(el, value, state.selected));
  else if (what === 'include') change((el) => { if (value === (TYPES[el.type]?.include || 'all')) delete el.includeIn; else el.includeIn = value; });
  else if (what === 'begin') change((el) => { if (value === 'right') delete el.beginOn; else el.beginOn = value; });
  else if (what === 'heading') change((el) => { if (value === Boolean(TYPES[el.type]?.heading)) delete el.showHeading; else el.showHeading = value; });
  else if (what === 'numbered') change((el) => { if (value) delete el.numbered; else el.numbered = false; });
}

/** The selected element's settings as the panel and the menus show them, or null. */
export function elementSettings(el = sel()) {
  if (!el) return null;
  return {
    type: el.type,
    text: isTextType(el.type),
    numberable: NUMBERED_TYPES.has(el.type),
    numbered: el.numbered !== false,
    include: ['all', 'ebook', 'print'].includes(el.includeIn) ? el.includeIn : TYPES[el.type]?.include || 'all',
    begin: ['left', 'either'].includes(el.beginOn) ? el.beginOn : 'right',
    showHeading: typeof el.showHeading === 'boolean' ? el.showHeading : Boolean(TYPES[el.type]?.heading),
  };
}

/** The panel's actions by name ("cleartitle", "split", "merge", …), for the menus too. */
export function runElementAction(name) {
  return ACTIONS[name]?.();
}

/** Wires the panel and its gear (once). */
export function wireSettings(root) {
  const panel = root.querySelector('#elSettings');
  root.querySelector('#elGear').addEventListener('click', () => {
    panel.hidden = !panel.hidden;
    renderSettings();
  });
  panel.addEventListener('change', (e) => {
    const value = e.target.type === 'checkbox' ? e.target.checked : e.target.value;
    setElementSetting(e.target.dataset.set, value);
  });
  panel.addEventListener('click', (e) => {
    const button = e.target.closest('[data-set-act]');
    if (button) ACTIONS[button.dataset.setAct]?.();
  });
}
