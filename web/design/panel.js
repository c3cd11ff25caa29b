// The configuration panel: the features a design's modifications touch,
// each with its choices drawn on the sample chapter. Choosing one changes
// the current design's modifications (or the book's own options) as one
// undoable step.
import { esc } from '../book/text.js';
import { currentBook } from '../book/seams.js';
import { editionKind, inEbook } from '../book/record.js';
import { openPick } from '../look/dialogs.js';
import { toast } from '../look/toast.js';
import { isImageDataURL } from '../book/sanitize.js';
import { blocksOf } from '../render/blocks.js';
import { FONT_ROLE_NAMES, fontById } from '../fonts/catalogue.js';
import { openFontChooser } from '../fonts/font-list.js';
import {
  AFTER_BREAK, BUBBLE_SWATCHES, CAPTION_STYLES, CAP_OPENINGS, DROP_LINE_CHOICES, HAND_FONTS, LINE_SWATCHES,
  LINE_SWATCH_HINT, NOTE_STYLES, OPENERS, PARA_OPENINGS, PHOTO_FRAMES, PORTRAIT_SHAPES, QUOTE_STYLES,
  SUBHEAD_ALIGN, SUBHEAD_CASE, SUBHEAD_DEFAULT, SUBHEAD_SIZE, TEXT_STYLES, VERSE_STYLES, hexColor,
} from './catalogues.js';
import { CUSTOM_ORNAMENT, ORNAMENTS, ORNAMENT_SIZES } from './ornaments.js';
import { HEADING_PRESETS, NUMBER_FORMATS } from './styles.js';
import { HEADING_SIZES, applyMods, withFonts } from './mods.js';
import {
  applyPreset, baseStyle, currentStyle, finishSavedEdit, modsWith, savedEditing, setBookOpt, setCustom, setMod,
  setMods, styleMods,
} from './designs.js';
import { refreshGallery } from './gallery.js';
import { ensureScreenCSS, installStyle, openSheet, samplePage, selectHTML } from './screen-look.js';

/** The features of the configuration panel, in order: key → label. */
export const CFG_FEATURES = Object.freeze({
  titlepage: 'Title Page',
  toc: 'Contents',
  heading: 'Heading',
  subhead: 'Subheads',
  first: 'First Paragraph',
  afterbreak: 'Paragraph After Break',
  body: 'Body',
  fonts: 'Fonts',
  ornament: 'Ornamental Break',
  quote: 'Block Quotation',
  verse: 'Verse',
  texts: 'Text Conversation',
  note: 'Written Note',
  photo: 'Photograph',
  portrait: 'Portrait',
  caption: 'Caption',
  headers: 'Header & Footer',
  background: 'Background & Border',
  special: 'Special Edition',
});

/** The panel's filters: value → label. */
export const CFG_FILTERS = Object.freeze({ book: 'Features in Book', all: 'All Features' });

const ALWAYS = ['heading', 'first', 'body', 'fonts', 'headers', 'background'];
const FICTION_TOOLS = ['codex', 'corkboard', 'texts', 'dropcaps', 'fpages'];
const NONFICTION_TOOLS = ['table', 'code', 'callout', 'nfpages'];
// Features that go with a workspace tool.
const FEATURE_TOOL = { texts: 'texts', note: 'note', verse: 'verse' };

/** The workspace tools switched off for a book. */
export function toolsOff(book) {
  switch (book?.workspace) {
    case 'fiction': return NONFICTION_TOOLS;
    case 'nonfiction': return FICTION_TOOLS;
    case 'custom': return Array.isArray(book.wsOff) ? book.wsOff.filter((t) => typeof t === 'string') : [];
    default: return [];
  }
}

const nonEmpty = (v) => v !== null && typeof v === 'object' && Object.keys(v).length > 0;

/**
 * The features a book uses ("Features in Book"): title page and contents
 * when it has such pages (contents in ebooks), the text features its
 * chapters hold, the special edition for print editions or books with
 * print or edge settings, and always the heading, first paragraph, body,
 * fonts, headers and background.
 */
export function featuresInBook(book) {
  const used = new Set(ALWAYS);
  const elements = Array.isArray(book?.elements) ? book.elements : [];
  elements.forEach((el, i) => {
    if (el?.type === 'title' || el?.type === 'halftitle') used.add('titlepage');
    if (el?.type === 'toc' && inEbook(book, i)) used.add('toc');
    if (typeof el?.html !== 'string' || !el.html) return;
    for (const block of blocksOf(el.html)) {
      switch (block.type) {
        case 'subhead': used.add('subhead'); break;
        case 'break': used.add('afterbreak'); used.add('ornament'); break;
        case 'pagebreak':
        case 'space': used.add('afterbreak'); break;
        case 'quote': used.add('quote'); break;
        case 'verse': used.add('verse'); break;
        case 'texts': used.add('texts'); break;
        case 'note': used.add('note'); break;
        case 'image':
          if (block.kind === 'qr') break;
          used.add(block.kind === 'portrait' ? 'portrait' : 'photo');
          if (block.caption) used.add('caption');
          break;
        default: break;
      }
    }
  });
  if (book?.printEnabled === true || editionKind(book) === 'print' || nonEmpty(book?.print) || nonEmpty(book?.edges)) used.add('special');
  return used;
}

/** The features the panel lists for a book under a filter, in order, leaving out those its workspace hides. */
export function listedFeatures(book, filter = 'book') {
  const off = new Set(toolsOff(book));
  const used = filter === 'all' ? null : featuresInBook(book);
  return Object.keys(CFG_FEATURES).filter((key) => !(FEATURE_TOOL[key] && off.has(FEATURE_TOOL[key])) && (!used || used.has(key)));
}

/** The first-paragraph openings offered: capitals left out where the workspace hides drop caps, unless one is in use. */
export function openerChoices(book, current) {
  if (!toolsOff(book).includes('dropcaps')) return [...OPENERS];
  return OPENERS.filter((k) => !CAP_OPENINGS.includes(k) || k === current);
}

// ——— Drawing ———

const view = { root: null, feature: 'heading', filter: 'book', title: '' };

// A design as it would be with one modification changed.
function lookWith(book, key, value) {
  const base = baseStyle(book);
  return withFonts(applyMods(base, modsWith(base, styleMods(undefined, book), key, value)), book?.fonts);
}

const json = (v) => esc(JSON.stringify(v));

// One card: the sample drawn in a look, labelled, chosen or not.
function card(css, i, design, viewName, label, action, chosen, opts) {
  const page = samplePage(design, viewName, `dp-s-${i}`, opts);
  css.push(page.css);
  return `<button type="button" class="dp-card${chosen ? ' chosen' : ''}" aria-pressed="${chosen}" ${action}>${page.html}<span class="dp-label">${esc(label)}</span></button>`;
}

const presetAction = (key, value) => `data-preset="${esc(key)}" data-json="${json(value)}"`;

function catalogueCards(css, book, key, table, viewName, current, label = (v) => v) {
  return Object.entries(table).map(([value, entry], i) => card(css, `${key}-${i}`, lookWith(book, key, value), viewName,
    label(typeof entry === 'string' ? entry : entry.label), presetAction(key, value), current === value, book?.opts)).join('');
}

function preview(css, design, viewName, opts) {
  const page = samplePage(design, viewName, 'dp-s-now', opts);
  css.push(page.css);
  return `<div class="dp-wide">${page.html}</div>`;
}

const rangeHTML = (field, label, value, min, max, step, kind = 'mod') =>
  `<label>${esc(label)} <output>${esc(value)}</output><input type="range" data-${kind}="${esc(field)}" min="${min}" max="${max}" step="${step}" value="${esc(value)}"></label>`;

const swatches = (field, list, current) => `<div class="dp-swatches">${list.map(([hex, name]) =>
  `<button type="button" class="dp-swatch" style="background:${hex}" title="${esc(name)}" aria-label="${esc(name)}" aria-pressed="${current === hex}" data-preset="${esc(field)}" data-json="${json(hex)}"></button>`).join('')}`
  + `<input type="color" data-color="${esc(field)}" value="${esc(current || '#777777')}" aria-label="Another colour"></div>`;

const PANES = {
  heading(book, css) {
    const now = currentStyle(book);
    const mods = styleMods(undefined, book);
    const chosenPreset = mods.heading || baseStyle(book).id;
    const controls = selectHTML('number', Object.entries(NUMBER_FORMATS), mods.number || now.number, 'Chapter number')
      + selectHTML('headingSize', HEADING_SIZES, mods.headingSize ?? 1, 'Heading size')
      + rangeHTML('textSize', 'Title size', mods.textSize ?? 1, 0.7, 1.4, 0.05)
      + selectHTML('custom:headAlign', [['center', 'Centered'], ['left', 'Left'], ['right', 'Right']], now.headAlign || 'center', 'Alignment');
    const cards = HEADING_PRESETS.map((p, i) => card(css, `h-${i}`, lookWith(book, 'heading', p.id), 'heading', p.name,
      presetAction('heading', p.id), chosenPreset === p.id, book?.opts)).join('');
    return `<div class="dp-controls">${controls}</div>`
      + `<p class="dp-hint">Accent colour for rules, frames and coloured numbers. ${esc(LINE_SWATCH_HINT)}</p>${swatches('ruleColor', LINE_SWATCHES, hexColor(now.ruleColor))}`
      + `<div class="dp-grid" style="margin-top:14px">${cards}</div>`;
  },
  first(book, css) {
    const now = currentStyle(book);
    const current = book?.opts?.opener || now.opener;
    const opts = { ...(book?.opts || {}) };
    delete opts.opener;
    const cards = openerChoices(book, current).map((mode, i) => card(css, `o-${i}`, lookWith(book, 'opener', mode), 'first',
      PARA_OPENINGS[mode].label, presetAction('opener', mode), current === mode, opts)).join('');
    return `<div class="dp-controls">${selectHTML('dropLines', DROP_LINE_CHOICES, styleMods(undefined, book).dropLines ?? '', 'Drop cap size')}</div><div class="dp-grid">${cards}</div>`;
  },
  afterbreak(book, css) {
    const now = currentStyle(book);
    const cards = AFTER_BREAK.map((mode, i) => card(css, `a-${i}`, lookWith(book, 'afterBreak', mode), 'afterbreak',
      PARA_OPENINGS[mode].label, presetAction('afterBreak', mode), now.afterBreak === mode, book?.opts)).join('');
    return `<div class="dp-grid">${cards}</div>`;
  },
  body(book, css) {
    const now = currentStyle(book);
    const opts = book?.opts || {};
    const controls = selectHTML('spacing', [['indent', 'Indented'], ['space', 'Space between']], now.spaced ? 'space' : 'indent', 'Paragraphs')
      + rangeHTML('indentSize', 'Indent', now.indentSize ?? 1.3, 0.5, 3, 0.1)
      + rangeHTML('paraSpace', 'Space between paragraphs', now.paraSpace ?? 0.7, 0.3, 2, 0.1)
      + selectHTML('opt:align', [['', 'Style default'], ['justify', 'Justified'], ['left', 'Left aligned']], opts.align || '', 'Alignment')
      + `<label class="dp-check"><input type="checkbox" data-opt="hyphenate"${opts.hyphenate === false ? '' : ' checked'}> Hyphenate</label>`
      + `<label class="dp-check"><input type="checkbox" data-mod-check="links"${now.links === 'plain' ? '' : ' checked'}> Underline links</label>`;
    return `<div class="dp-controls">${controls}</div>${preview(css, now, 'body', opts)}`;
  },
  fonts(book, css) {
    const now = currentStyle(book);
    const rows = Object.entries(FONT_ROLE_NAMES).map(([role, name]) => {
      const chosen = fontById(book?.fonts?.[role]);
      return `<label>${esc(name)}<button type="button" data-font-role="${esc(role)}">${esc(chosen ? chosen.name : 'Style default')}</button></label>`;
    }).join('');
    return `<div class="dp-controls">${rows}</div>${preview(css, now, 'fonts', book?.opts)}`;
  },
  ornament(book, css) {
    const now = currentStyle(book);
    const mods = styleMods(undefined, book);
    const custom = isImageDataURL(mods.ornamentImg);
    const customCard = `<button type="button" class="dp-card${now.ornament === 'custom' ? ' chosen' : ''}" data-custom-ornament="1"><div class="ds-page" aria-hidden="true" style="display:flex;align-items:center;justify-content:center">`
      + (custom ? `<img src="${esc(mods.ornamentImg)}" alt="" style="max-height:40px">` : '') + `</div><span class="dp-label">${esc(custom ? CUSTOM_ORNAMENT.replace : CUSTOM_ORNAMENT.create)}</span></button>`;
    const cards = Object.entries(ORNAMENTS).map(([id, label], i) => card(css, `r-${i}`, lookWith(book, 'ornament', id), 'ornament', label,
      presetAction('ornament', id), now.ornament === id, book?.opts)).join('');
    return `<div class="dp-controls">${rangeHTML('ornamentSize', 'Size', now.ornamentSize ?? 1, ORNAMENT_SIZES.min, ORNAMENT_SIZES.max, ORNAMENT_SIZES.step)}</div>`
      + `<p class="dp-hint">${esc(CUSTOM_ORNAMENT.hint)}</p><div class="dp-grid">${customCard}${cards}</div>`;
  },
  quote: (book, css) => `<div class="dp-grid">${catalogueCards(css, book, 'quote', QUOTE_STYLES, 'quote', currentStyle(book).quote)}</div>`,
  verse: (book, css) => `<div class="dp-grid">${catalogueCards(css, book, 'verse', VERSE_STYLES, 'verse', currentStyle(book).verse)}</div>`,
  texts(book, css) {
    const now = currentStyle(book);
    const bubbles = now.texts === 'color' || !now.texts
      ? `<p class="dp-hint">Your messages</p>${swatches('bubbleMe', BUBBLE_SWATCHES, hexColor(now.bubbleMe))}<p class="dp-hint">Their messages</p>${swatches('bubbleThem', BUBBLE_SWATCHES, hexColor(now.bubbleThem))}`
      : '';
    return `${bubbles}<div class="dp-grid" style="margin-top:14px">${catalogueCards(css, book, 'texts', TEXT_STYLES, 'texts', now.texts || 'color')}</div>`;
  },
  note(book, css) {
    const now = currentStyle(book);
    const hands = HAND_FONTS.map((f) => [f.id, f.family]);
    const looks = Object.entries(NOTE_STYLES);
    const controls = [1, 2, 3].map((v) => {
      const suffix = v === 1 ? '' : String(v);
      return selectHTML(`note${suffix}`, looks, now[`wnote${suffix}`] || { 1: 'boxed', 2: 'handwriting', 3: 'typewriter' }[v], `Note ${v}: look`)
        + selectHTML(`hand${suffix}`, hands, now[`whand${suffix}`] || { 1: 'caveat', 2: 'homemade-apple', 3: 'dancing-script' }[v], `Note ${v}: handwriting`);
    }).join('');
    return `<div class="dp-controls">${controls}</div><div class="dp-grid">${catalogueCards(css, book, 'note', NOTE_STYLES, 'note', now.wnote || 'boxed')}</div>`;
  },
  photo: (book, css) => `<div class="dp-grid">${catalogueCards(css, book, 'photo', PHOTO_FRAMES, 'photo', currentStyle(book).photo || 'none')}</div>`,
  portrait: (book, css) => `<div class="dp-grid">${catalogueCards(css, book, 'portrait', PORTRAIT_SHAPES, 'portrait', currentStyle(book).portrait || 'rect')}</div>`,
  caption: (book, css) => `<div class="dp-grid">${catalogueCards(css, book, 'caption', CAPTION_STYLES, 'caption', currentStyle(book).caption || 'italic')}</div>`,
  subhead(book, css) {
    const now = currentStyle(book);
    const rows = [1, 2, 3, 4, 5].map((level) => {
      const own = now.subhead?.[level] || SUBHEAD_DEFAULT[level];
      const mod = styleMods(undefined, book).subhead?.[level] || {};
      return `<tr><th>Level ${level}</th><td>${selectHTML(`subhead:${level}:align`, Object.entries(SUBHEAD_ALIGN), mod.align || '', 'Alignment')}</td>`
        + `<td>${selectHTML(`subhead:${level}:case`, Object.entries(SUBHEAD_CASE), own.case, 'Look')}</td>`
        + `<td>${selectHTML(`subhead:${level}:size`, Object.entries(SUBHEAD_SIZE), mod.size ?? '', 'Size')}</td></tr>`;
    }).join('');
    return `<table class="dp-levels">${rows}</table>${preview(css, now, 'subhead', book?.opts)}`;
  },
  titlepage(book, css) {
    const now = currentStyle(book);
    const tp = now.titlePage || {};
    const letters = [['none', 'As typed'], ['smallcaps', 'Small capitals'], ['upper', 'CAPITALS']];
    const looks = [['auto', 'Style default'], ['normal', 'Regular'], ['italic', 'Italic'], ['bold', 'Bold'], ['bolditalic', 'Bold italic']];
    const lines = [['title', 'Title'], ['subtitle', 'Subtitle'], ['series', 'Series'], ['author', 'Author']];
    const controls = lines.map(([k, l]) => selectHTML(`titlePage:${k}`, letters, tp[k], `${l} letters`)
      + selectHTML(`titlePage:${k}Look`, looks, tp[`${k}Look`], `${l} look`)).join('')
      + selectHTML('titlePage:vpos', [['top', 'Near the top'], ['center', 'Centred, top to bottom']], tp.vpos || 'top', 'Position');
    return `<div class="dp-controls">${controls}</div>${preview(css, now, 'titlepage', book?.opts)}`;
  },
  toc(book, css) {
    const now = currentStyle(book);
    const toc = now.toc || {};
    const controls = selectHTML('toc:place', [['auto', 'Slightly indented'], ['left', 'Flush left'], ['centre', 'Centred block'], ['lines', 'Each line centred']], toc.place, 'Placement')
      + selectHTML('toc:numbers', [['dot', '1. Title'], ['plain', '1 Title'], ['none', 'No numbers']], toc.numbers, 'Numbers')
      + selectHTML('toc:spacing', [['tight', 'Tight'], ['normal', 'Normal'], ['roomy', 'Roomy']], toc.spacing, 'Spacing')
      + selectHTML('toc:underline', [['yes', 'Underlined'], ['no', 'Not underlined']], toc.underline, 'Links')
      + selectHTML('toc:headCase', [['', 'Style default'], ['upper', 'CAPITALS'], ['smallcaps', 'Small capitals'], ['none', 'As typed']], toc.headCase || '', 'Heading letters')
      + selectHTML('toc:headFont', [['head', 'Heading font'], ['body', 'Body font']], toc.headFont || 'head', 'Heading font')
      + selectHTML('toc:listFont', [['body', 'Body font'], ['head', 'Heading font']], toc.listFont || 'body', 'List font');
    return `<div class="dp-controls">${controls}</div>${preview(css, now, 'toc', book?.opts)}`;
  },
  headers: () => '<p class="dp-hint">Print only. Headers and footers never appear on a chapter’s first page. Front and back matter show their own title.</p><p class="dp-hint">Headers and footers are set with the paperback’s print settings.</p>',
  background: () => '<p class="dp-hint">Print only. Page borders and background pictures are set with the paperback’s print settings.</p>',
  special: () => '<p class="dp-hint">Print only. Painted page edges and other special edition touches are set with the paperback’s print settings.</p>',
};

/**
 * Draws the configuration panel into `root` for the open book: the
 * features listed under the filter, and the pane of the chosen feature.
 */
export function renderPanel(root = view.root, { feature, filter, title } = {}) {
  if (!root) return;
  ensureScreenCSS(root.ownerDocument);
  view.root = root;
  if (filter && CFG_FILTERS[filter]) view.filter = filter;
  if (title !== undefined) view.title = title;
  const book = currentBook();
  const listed = listedFeatures(book, view.filter);
  if (feature && CFG_FEATURES[feature]) view.feature = feature;
  if (!listed.includes(view.feature)) view.feature = listed.includes('heading') ? 'heading' : listed[0];
  const css = [];
  const pane = book ? PANES[view.feature](book, css) : '<p class="dp-hint">Open a book to change its style.</p>';
  installStyle('design-panel-css', css.join('\n'), root.ownerDocument);
  const editing = savedEditing();
  const filters = Object.entries(CFG_FILTERS).map(([k, l]) => `<button type="button" data-filter="${k}" aria-pressed="${view.filter === k}">${esc(l)}</button>`).join('');
  const items = listed.map((k) => `<li><button type="button" data-feature="${k}" aria-current="${view.feature === k}">${esc(CFG_FEATURES[k])}</button></li>`).join('');
  const editBar = editing
    ? '<div class="dp-controls"><button type="button" class="primary" data-finish="save">Save Changes</button><button type="button" data-finish="cancel">Cancel</button></div>' : '';
  root.innerHTML = `<section class="design-panel" aria-label="${esc(view.title || 'Configure')}">`
    + `<nav class="dp-features"><div class="dp-filter" role="group" aria-label="Show">${filters}</div><ul>${items}</ul></nav>`
    + `<div class="dp-pane">${editBar}<h3>${esc(CFG_FEATURES[view.feature] || '')}</h3>${pane}</div></section>`;
  wire(root);
}

function parse(el) {
  try {
    return JSON.parse(el.dataset.json);
  } catch {
    return null;
  }
}

// A select's value as the field takes it: numbers for number fields.
const NUMERIC = new Set(['headingSize', 'dropLines', 'size']);
function fieldValue(name, raw) {
  if (raw === '') return '';
  return NUMERIC.has(name) && Number.isFinite(Number(raw)) ? Number(raw) : raw;
}

// A field of a record-valued modification (title page, contents, a subhead level) set or removed.
function setPart(book, group, path, value) {
  const mods = styleMods(undefined, book);
  const record = JSON.parse(JSON.stringify(mods[group] || {}));
  let target = record;
  for (const key of path.slice(0, -1)) target = target[key] = target[key] && typeof target[key] === 'object' ? target[key] : {};
  const last = path[path.length - 1];
  if (value === '' || value === null) delete target[last];
  else target[last] = value;
  if (group === 'subhead') for (const k of Object.keys(record)) if (!Object.keys(record[k]).length) delete record[k];
  setMod(group, Object.keys(record).length ? record : null);
}

function onField(name, raw) {
  const book = currentBook();
  if (!book) return;
  const [head, ...rest] = name.split(':');
  if (head === 'custom') setCustom(rest[0], raw);
  else if (head === 'opt') setBookOpt(rest[0], raw);
  else if (head === 'titlePage' || head === 'toc') setPart(book, head, rest, raw);
  else if (head === 'subhead') setPart(book, 'subhead', rest, fieldValue(rest[1], raw));
  else setMod(head, fieldValue(head, raw));
}

async function pickOrnament() {
  const files = await openPick({ accept: 'image/png,image/jpeg,image/webp,image/gif,image/svg+xml' });
  const file = files && files[0];
  if (!file) return;
  const url = await new Promise((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result || ''));
    reader.onerror = () => resolve('');
    reader.readAsDataURL(file);
  });
  if (!isImageDataURL(url)) {
    toast('That file isn’t a picture Tessary can use.');
    return;
  }
  setMods({ ornament: 'custom', ornamentImg: url });
}

function redraw() {
  if (view.root?.isConnected) renderPanel(view.root);
  refreshGallery();
}

function wire(root) {
  root.querySelectorAll('[data-filter]').forEach((b) => b.addEventListener('click', () => renderPanel(root, { filter: b.dataset.filter })));
  root.querySelectorAll('[data-feature]').forEach((b) => b.addEventListener('click', () => renderPanel(root, { feature: b.dataset.feature })));
  root.querySelectorAll('[data-preset]').forEach((b) => b.addEventListener('click', () => {
    applyPreset(b.dataset.preset, parse(b));
    redraw();
  }));
  root.querySelectorAll('select[data-field]').forEach((s) => s.addEventListener('change', () => {
    onField(s.dataset.field, s.value);
    redraw();
  }));
  root.querySelectorAll('input[type=range][data-mod]').forEach((r) => {
    r.addEventListener('input', () => {
      const out = r.parentElement.querySelector('output');
      if (out) out.textContent = r.value;
    });
    r.addEventListener('change', () => {
      setMod(r.dataset.mod, Number(r.value));
      redraw();
    });
  });
  root.querySelectorAll('input[type=color][data-color]').forEach((c) => c.addEventListener('change', () => {
    setMod(c.dataset.color, c.value);
    redraw();
  }));
  root.querySelectorAll('input[type=checkbox][data-opt]').forEach((c) => c.addEventListener('change', () => {
    setBookOpt(c.dataset.opt, c.checked ? null : false);
    redraw();
  }));
  root.querySelectorAll('input[type=checkbox][data-mod-check]').forEach((c) => c.addEventListener('change', () => {
    setMod(c.dataset.modCheck, c.checked ? null : 'plain');
    redraw();
  }));
  root.querySelectorAll('[data-font-role]').forEach((b) => b.addEventListener('click', () => openFontChooser(b.dataset.fontRole)));
  root.querySelectorAll('[data-custom-ornament]').forEach((b) => b.addEventListener('click', async () => {
    await pickOrnament();
    redraw();
  }));
  root.querySelectorAll('[data-finish]').forEach((b) => b.addEventListener('click', () => {
    finishSavedEdit(b.dataset.finish === 'save');
    renderPanel(root, { title: '' });
    refreshGallery();
  }));
}

/** Opens the configuration panel over the page, under a title (the design's name by default). */
export function openPanel(title) {
  const book = currentBook();
  const heading = title || `Configure ${baseStyle(book).name}`;
  const { body } = openSheet('design-panel-sheet', heading);
  renderPanel(body, { title: heading });
  return body;
}

/** Draws the panel again where it is shown (after the book or its design changed). */
export function refreshPanel() {
  if (view.root?.isConnected) renderPanel(view.root);
}

