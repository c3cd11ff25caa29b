// The book's design: the built-in design or saved style it is on, the
// author's modifications of it, and the operations that change them. Each
// operation is one undoable step of the open book, then saved and redrawn.
import { currentBook, keepBookForUndo, persist, recordBookChange, renderAll } from '../book/seams.js';
import { isImageDataURL } from '../book/sanitize.js';
import { uid } from '../book/text.js';
import { toast } from '../look/toast.js';
import { askConfirm, askText } from '../look/dialogs.js';
import { FIRST_STYLE, DESIGN_DEFAULTS, STYLES, headingPreset, styleById, NUMBER_FORMATS } from './styles.js';
import { CUSTOM_KEYS, applyMods, withFonts } from './mods.js';
import {
  CAPTION_STYLES, HAND_FONTS, NOTE_STYLES, PARA_OPENINGS, PHOTO_FRAMES, PORTRAIT_SHAPES, QUOTE_STYLES,
  TEXT_STYLES, VERSE_STYLES, hexColor,
} from './catalogues.js';
import { isOrnament } from './ornaments.js';
import {
  cleanSavedStyle, plainCopy, savedById, savedFonts, savedOpts, savedStyles, writeSavedStyles, SAVED_OPT_KEYS,
} from './saved.js';

export { STYLES, FIRST_STYLE, styleById };
export { applyMods, withFonts };
export { BLURBS, DESIGN_DEFAULTS, HEADING_PRESETS, HEAD_KEYS, LIB, STYLE_GENRES } from './styles.js';
export { CATEGORIES, PARA_OPENINGS } from './catalogues.js';
export { ORNAMENTS, ornamentSVG, svgDataURI, ornamentImage } from './ornaments.js';
export { savedStyles, writeSavedStyles, savedById, savedForGallery } from './saved.js';

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const isEmpty = (v) => !isRecord(v) || Object.keys(v).length === 0;

/** "Couldn’t save the style on this computer. Its storage may be full." */
export const SAVE_FAILED = 'Couldn’t save the style on this computer. Its storage may be full.';

// The saved style being edited: its id, and the book's fonts, options and
// copy of the style from before, put back when the editing is cancelled.
let editing = null;

/** The saved style being edited ({id, name}), or null. */
export function savedEditing() {
  return editing ? { id: editing.id, name: editing.name } : null;
}

// ——— Reading the design ———

/**
 * The saved style a book is on: while it is edited, the book's own working
 * copy; else the one stored on this computer, else the book's own copy.
 * Null when the book is on a built-in design or the saved style is lost.
 */
export function savedStyleOf(book = currentBook()) {
  const id = book?.styleId;
  if (typeof id !== 'string' || !id.startsWith('saved-')) return null;
  const own = cleanSavedStyle(book.savedStyle);
  if (editing && editing.id === id && own?.id === id) return own;
  return savedById(id) || (own?.id === id ? own : null);
}

/**
 * The book's built-in design: for a saved style, its base design under the
 * saved style's name (and `saved` its id); else the design named by
 * `styleId`, else the first design.
 */
export function baseStyle(book = currentBook()) {
  const saved = savedStyleOf(book);
  if (saved) return { ...styleById(saved.base), name: saved.name, saved: saved.id };
  return styleById(book?.styleId) || FIRST_STYLE;
}

/**
 * The modifications record of a design of the book (the current one by
 * default): {} when none; for a saved style, its `mods`.
 */
export function styleMods(id, book = currentBook()) {
  const key = id ?? book?.styleId;
  if (typeof key === 'string' && key.startsWith('saved-')) {
    const saved = key === book?.styleId ? savedStyleOf(book) : savedById(key);
    return saved?.mods || {};
  }
  const design = styleById(key) || (id === undefined ? FIRST_STYLE : null);
  const mods = design && isRecord(book?.styleMods) ? book.styleMods[design.id] : null;
  return isRecord(mods) ? mods : {};
}

/** True when a built-in design of the book (the current one by default) has modifications. */
export function isModified(id, book = currentBook()) {
  const key = id ?? book?.styleId;
  if (!styleById(key)) return false;
  return !isEmpty(book?.styleMods?.[key]);
}

/** The design the book uses: its base design with its modifications and the book's fonts. */
export function currentStyle(book = currentBook()) {
  return withFonts(applyMods(baseStyle(book), styleMods(undefined, book)), book?.fonts);
}

/**
 * A design as the book would show it when chosen (a built-in id or a saved
 * style record): with the book's modifications of it and the book's fonts.
 */
export function styleForBook(idOrSaved, book = currentBook()) {
  if (isRecord(idOrSaved)) {
    const base = styleById(idOrSaved.base) || FIRST_STYLE;
    return withFonts(applyMods({ ...base, name: idOrSaved.name, saved: idOrSaved.id }, idOrSaved.mods), idOrSaved.fonts || book?.fonts);
  }
  const design = styleById(idOrSaved) || FIRST_STYLE;
  return withFonts(applyMods(design, styleMods(design.id, book)), book?.fonts);
}

// ——— Modification fields ———

const words = (table) => (v) => typeof v === 'string' && Object.hasOwn(table, v);
const range = (min, max) => (v) => typeof v === 'number' && Number.isFinite(v) && v >= min && v <= max;
const HAND_IDS = Object.fromEntries(HAND_FONTS.map((f) => [f.id, f]));

/** Each field of a modifications record and the values it may take. */
const MOD_VALUES = {
  heading: (v) => typeof v === 'string' && Boolean(headingPreset(v)),
  number: words(NUMBER_FORMATS),
  opener: words(PARA_OPENINGS),
  custom: isRecord,
  dropLines: (v) => [2, 3, 4].includes(v),
  headingSize: (v) => [0.85, 1, 1.2].includes(v),
  textSize: range(0.7, 1.4),
  subhead: isRecord,
  afterBreak: words(PARA_OPENINGS),
  spacing: (v) => v === 'indent' || v === 'space',
  indentSize: range(0.5, 3),
  paraSpace: range(0.3, 2),
  links: (v) => v === 'plain',
  titlePage: isRecord,
  toc: isRecord,
  ornament: (v) => isOrnament(v) || v === 'custom',
  ornamentImg: isImageDataURL,
  ornamentSize: range(0.6, 2.2),
  quote: words(QUOTE_STYLES),
  verse: words(VERSE_STYLES),
  texts: words(TEXT_STYLES),
  note: words(NOTE_STYLES),
  note2: words(NOTE_STYLES),
  note3: words(NOTE_STYLES),
  hand: words(HAND_IDS),
  hand2: words(HAND_IDS),
  hand3: words(HAND_IDS),
  clarify: (v) => v === false,
  emojiFont: (v) => v === 'mono',
  photo: words(PHOTO_FRAMES),
  portrait: words(PORTRAIT_SHAPES),
  caption: words(CAPTION_STYLES),
  ruleColor: (v) => Boolean(hexColor(v)),
  bubbleMe: (v) => Boolean(hexColor(v)),
  bubbleThem: (v) => Boolean(hexColor(v)),
  headImgSize: range(0.2, 1),
  headImgPos: (v) => ['above', 'below', 'fullpage', 'spread'].includes(v),
  headImgInclude: (v) => ['all', 'ebook', 'print'].includes(v),
  headImgExtent: (v) => ['margins', 'safe', 'bleed'].includes(v),
};

/** The fields of a modifications record. */
export const MOD_KEYS = Object.freeze(Object.keys(MOD_VALUES));

// The design field a modification sets, where setting it back to the
// design's own value means removing it.
const FIELD_OF = {
  number: 'number', opener: 'opener', afterBreak: 'afterBreak', indentSize: 'indentSize', paraSpace: 'paraSpace',
  links: 'links', ornament: 'ornament', ornamentSize: 'ornamentSize', quote: 'quote', verse: 'verse', texts: 'texts',
  note: 'wnote', note2: 'wnote2', note3: 'wnote3', hand: 'whand', hand2: 'whand2', hand3: 'whand3',
  clarify: 'clarify', emojiFont: 'emojiFont', photo: 'photo', portrait: 'portrait', caption: 'caption',
  ruleColor: 'ruleColor', bubbleMe: 'bubbleMe', bubbleThem: 'bubbleThem', headImgSize: 'headImgSize',
  headImgPos: 'headImgPos', headImgInclude: 'headImgInclude', headImgExtent: 'headImgExtent',
};

const valueOf = (design, field) => (design[field] !== undefined ? design[field] : DESIGN_DEFAULTS[field]);

/**
 * A modifications record with one field set (or removed, for null and the
 * empty string). A value the field cannot take leaves the record as it is;
 * a value equal to what the design shows without the field removes it.
 */
export function modsWith(base, mods, key, value) {
  const next = plainCopy(isRecord(mods) ? mods : {});
  if (!Object.hasOwn(MOD_VALUES, key)) return next;
  delete next[key];
  if (value === null || value === undefined || value === '') return next;
  if (!MOD_VALUES[key](value)) return plainCopy(isRecord(mods) ? mods : {});
  if (isRecord(value)) {
    const copy = plainCopy(value);
    if (!isEmpty(copy)) next[key] = copy;
    return next;
  }
  const without = applyMods(base, next);
  let same = false;
  if (key === 'heading') same = value === base.id;
  else if (key === 'headingSize' || key === 'textSize') same = value === 1;
  else if (key === 'spacing') same = (value === 'space') === Boolean(without.spaced);
  else if (FIELD_OF[key]) same = value === valueOf(without, FIELD_OF[key]);
  if (!same) next[key] = value;
  return next;
}

/** A modifications record with one `custom` heading setting set or removed, likewise. */
export function customWith(base, mods, key, value) {
  const next = plainCopy(isRecord(mods) ? mods : {});
  if (!CUSTOM_KEYS.includes(key)) return next;
  const custom = isRecord(next.custom) ? next.custom : {};
  delete custom[key];
  if (value !== null && value !== undefined && value !== '') {
    const plain = { ...next, custom, headingSize: undefined, textSize: undefined };
    const without = applyMods(base, plain);
    if (value !== valueOf(without, key)) custom[key] = value;
  }
  if (isEmpty(custom)) delete next.custom;
  else next.custom = custom;
  return next;
}

const sameRecord = (a, b) => JSON.stringify(a) === JSON.stringify(b);

// ——— Writing ———

// Writes a saved style's modifications to this computer's list (not while
// it is being edited: then only the book's copy changes). False when the
// storage refused.
function storeSavedMods(book, mods) {
  const saved = savedStyleOf(book);
  if (!saved || (editing && editing.id === saved.id)) return true;
  const list = savedStyles();
  const at = list.findIndex((s) => s.id === saved.id);
  if (at < 0) return true;
  list[at] = { ...list[at], mods };
  if (writeSavedStyles(list)) return true;
  toast(SAVE_FAILED);
  return false;
}

// Puts a modifications record into the book: its `styleMods`, or its copy of the saved style it is on.
function putMods(book, mods) {
  const saved = savedStyleOf(book);
  if (saved) {
    book.savedStyle = { ...saved, mods };
    return;
  }
  const id = baseStyle(book).id;
  if (!isRecord(book.styleMods)) book.styleMods = {};
  if (isEmpty(mods)) delete book.styleMods[id];
  else book.styleMods[id] = mods;
}

/**
 * Stores a whole modifications record for the book's current design: into
 * its `styleMods`, or into the saved style it is on (the stored one and
 * the book's copy; only the copy while the style is being edited). False
 * when the saved style couldn't be stored.
 */
export function writeStyleMods(record, book = currentBook()) {
  if (!book) return false;
  const mods = isRecord(record) ? plainCopy(record) : {};
  if (!storeSavedMods(book, mods)) return false;
  putMods(book, mods);
  return true;
}

// One undoable step of the open book: the change, then save and redraw.
function step(group, fn) {
  const book = currentBook();
  if (!book) return false;
  keepBookForUndo(group);
  let result;
  try {
    result = fn(book);
  } finally {
    recordBookChange();
    persist();
    renderAll();
  }
  return result !== false;
}

// Stores a new modifications record as one undoable step: a saved style's
// storage is written first, so a refused write leaves no step behind.
function commitMods(group, book, next, also = () => {}) {
  const mods = isRecord(next) ? plainCopy(next) : {};
  if (!storeSavedMods(book, mods)) return false;
  return step(group, (b) => {
    also(b);
    putMods(b, mods);
  });
}

/**
 * Sets one field of the current design's modifications, or removes it for
 * null or the empty string: one undoable step named "style:" + key.
 */
export function setMod(key, value) {
  const book = currentBook();
  if (!book) return false;
  const mods = styleMods(undefined, book);
  const next = modsWith(baseStyle(book), mods, key, value);
  if (sameRecord(next, mods)) return false;
  return commitMods(`style:${key}`, book, next);
}

/**
 * Sets several fields of the current design's modifications as one
 * undoable step ("style:" + the first key), each as `setMod` would.
 */
export function setMods(changes) {
  const book = currentBook();
  if (!book || !isRecord(changes)) return false;
  const mods = styleMods(undefined, book);
  const base = baseStyle(book);
  let next = mods;
  for (const [key, value] of Object.entries(changes)) next = modsWith(base, next, key, value);
  if (sameRecord(next, mods)) return false;
  return commitMods(`style:${Object.keys(changes)[0]}`, book, next);
}

/** The book options a design screen changes, and the values they take. */
const BOOK_OPTS = {
  opener: (v) => typeof v === 'string' && Object.hasOwn(PARA_OPENINGS, v),
  align: (v) => v === 'justify' || v === 'left',
  hyphenate: (v) => v === false,
  hyphenateCaps: (v) => v === false,
};

/**
 * Sets one of the book's own options (`opener`, `align`, `hyphenate`,
 * `hyphenateCaps`), or removes it for null or the empty string (hyphenation
 * is on when absent): one undoable step named "opts:" + key.
 */
export function setBookOpt(key, value) {
  const book = currentBook();
  if (!book || !Object.hasOwn(BOOK_OPTS, key)) return false;
  const remove = value === null || value === undefined || value === '' || value === true;
  if (!remove && !BOOK_OPTS[key](value)) return false;
  const now = isRecord(book.opts) ? book.opts[key] : undefined;
  if ((remove && now === undefined) || now === value) return false;
  return step(`opts:${key}`, (b) => {
    if (!isRecord(b.opts)) b.opts = {};
    if (remove) delete b.opts[key];
    else b.opts[key] = value;
  });
}

/** Sets or removes one heading setting inside `custom`, likewise. */
export function setCustom(key, value) {
  const book = currentBook();
  if (!book) return false;
  const mods = styleMods(undefined, book);
  const next = customWith(baseStyle(book), mods, key, value);
  if (sameRecord(next, mods)) return false;
  return commitMods(`style:${key}`, book, next);
}

/**
 * A card chosen in the configuration panel. "opener" also clears the
 * book's own opening; "heading" stores nothing when the preset is the
 * design's own; "hf" belongs to the print headers and is left to them.
 * Any other key sets that modification.
 */
export function applyPreset(key, value) {
  const book = currentBook();
  if (!book || key === 'hf') return false;
  const mods = styleMods(undefined, book);
  const next = modsWith(baseStyle(book), mods, key, value);
  const ownOpener = key === 'opener' && isRecord(book.opts) && Object.hasOwn(book.opts, 'opener');
  if (sameRecord(next, mods) && !ownOpener) return false;
  return commitMods(`style:${key}`, book, next, (b) => {
    if (key === 'opener' && isRecord(b.opts)) delete b.opts.opener;
  });
}

/** The message shown when leaving a modified built-in design. */
export function keptChangesMessage(name) {
  return `Your changes to ${name} (such as its ornament) are kept with ${name}: choose it again to get them back, or make the same changes here in Configure.`;
}

function useSaved(book, saved) {
  book.styleId = saved.id;
  book.savedStyle = plainCopy({ id: saved.id, name: saved.name, base: saved.base, mods: saved.mods, fonts: saved.fonts, opts: saved.opts, savedAt: saved.savedAt });
  book.fonts = plainCopy(saved.fonts || {});
  if (!isRecord(book.opts)) book.opts = {};
  for (const key of SAVED_OPT_KEYS) {
    if (Object.hasOwn(saved.opts || {}, key)) book.opts[key] = saved.opts[key];
    else delete book.opts[key];
  }
}

/**
 * Puts the book on a design: a built-in design (the book's own opening is
 * removed) or a saved style (the book keeps a copy of it and takes its
 * fonts and options). Modifications stay stored with the design they
 * belong to; leaving a modified design says so. With `fromGallery`, the
 * toast "Style set to …" follows.
 */
export function selectStyle(id, { fromGallery = false } = {}) {
  const book = currentBook();
  if (!book || typeof id !== 'string') return false;
  const own = cleanSavedStyle(book.savedStyle);
  const saved = id.startsWith('saved-') ? savedById(id) || (own?.id === id ? own : null) : null;
  const design = saved ? null : styleById(id);
  if (!saved && !design) return false;
  if (book.styleId === id && !editing) {
    if (fromGallery) toast(`Style set to ${saved ? saved.name : design.name}`);
    return false;
  }
  const leaving = styleById(book.styleId) && isModified(book.styleId, book) ? styleById(book.styleId).name : '';
  editing = null;
  step('style', (b) => {
    if (saved) {
      useSaved(b, saved);
    } else {
      b.styleId = design.id;
      delete b.savedStyle;
      if (isRecord(b.opts)) delete b.opts.opener;
    }
  });
  if (leaving) toast(keptChangesMessage(leaving), { ms: 9000 });
  else if (fromGallery) toast(`Style set to ${saved ? saved.name : design.name}`);
  return true;
}

/**
 * Takes the current design back to how it was made: its modifications,
 * the book's own opening and every chosen font are removed. A book on a
 * saved style goes back to the saved style's base design, unmodified.
 */
export function resetStyle() {
  const book = currentBook();
  if (!book) return false;
  const base = baseStyle(book);
  editing = null;
  return step('style:reset', (b) => {
    if (base.saved) {
      b.styleId = base.id;
      delete b.savedStyle;
    }
    if (isRecord(b.styleMods)) delete b.styleMods[base.id];
    if (isRecord(b.opts)) delete b.opts.opener;
    b.fonts = {};
  });
}

// ——— Saved styles ———

function newSaved(name, book) {
  const base = baseStyle(book);
  return {
    id: `saved-${uid()}`,
    name,
    base: base.id,
    mods: plainCopy(styleMods(undefined, book)),
    fonts: savedFonts(book.fonts),
    opts: savedOpts(book.opts),
    savedAt: new Date().toISOString(),
  };
}

// The saved style an action is about: the given one, else the one the book is on.
function savedTarget(id, book) {
  if (typeof id === 'string') {
    const own = cleanSavedStyle(book?.savedStyle);
    return savedById(id) || (own?.id === id ? own : null);
  }
  return savedStyleOf(book);
}

const quoted = (name) => `“${name}”`;

let screens = { openPanel: () => {} };

/** Installs the screen that opens the configuration panel (`openPanel(title)`). */
export function setDesignScreens(impls) {
  screens = { ...screens, ...impls };
}

/**
 * The saved-style actions: "save" (the current design as a new saved
 * style, then used), "add" (the book's own copy into this computer's list),
 * "original" (back to the base design), "apply" (the saved style's changes
 * onto the base design), "edit", "rename" and "remove". `id` names the
 * saved style; by default the one the book is on.
 */
export async function savedStyleAction(action, id) {
  const book = currentBook();
  if (!book) return false;
  const target = action === 'save' ? null : savedTarget(id, book);
  if (action !== 'save' && !target) return false;
  const baseName = target ? (styleById(target.base) || FIRST_STYLE).name : '';
  switch (action) {
    case 'save': {
      const design = baseStyle(book);
      const suggested = `${design.name} (${String(book.title || '').trim() || 'my book'})`;
      const name = await askText('Save Style', 'Save this style for all your books. Saved styles are locked; you can always change the original.', { value: suggested, ok: 'Save Style' });
      if (name === null || !name.trim() || currentBook() !== book) return false;
      const saved = newSaved(name.trim(), book);
      if (!writeSavedStyles([...savedStyles(), saved])) {
        toast(SAVE_FAILED);
        return false;
      }
      selectStyle(saved.id);
      toast(`Saved ${quoted(saved.name)}. It’s in Saved Styles in every book.`);
      return true;
    }
    case 'add': {
      if (savedById(target.id)) return false;
      if (!writeSavedStyles([...savedStyles(), target])) {
        toast(SAVE_FAILED);
        return false;
      }
      toast(`${quoted(target.name)} is now in your Saved Styles.`);
      renderAll();
      return true;
    }
    case 'original':
      return selectStyle(target.base);
    case 'apply': {
      const ok = await askConfirm('Apply Saved Style', `Copy ${quoted(target.name)} onto ${baseName}? The original’s current changes in this book are replaced. You can then change it and save it again.`, { ok: 'Apply' });
      if (!ok || currentBook() !== book) return false;
      editing = null;
      return step('style:apply', (b) => {
        if (!isRecord(b.styleMods)) b.styleMods = {};
        if (isEmpty(target.mods)) delete b.styleMods[target.base];
        else b.styleMods[target.base] = plainCopy(target.mods);
        useSaved(b, target);
        b.styleId = target.base;
        delete b.savedStyle;
      });
    }
    case 'edit':
      return startSavedEdit(target);
    case 'rename': {
      const name = await askText('Rename Saved Style', 'A new name for this saved style. It changes in all your books.', { value: target.name, ok: 'Rename' });
      if (name === null || !name.trim() || name.trim() === target.name || currentBook() !== book) return false;
      const list = savedStyles();
      const at = list.findIndex((s) => s.id === target.id);
      if (at >= 0) {
        list[at] = { ...list[at], name: name.trim() };
        if (!writeSavedStyles(list)) {
          toast(SAVE_FAILED);
          return false;
        }
      }
      if (cleanSavedStyle(book.savedStyle)?.id === target.id) step('style:rename', (b) => { b.savedStyle = { ...b.savedStyle, name: name.trim() }; });
      else renderAll();
      return true;
    }
    case 'remove': {
      const ok = await askConfirm('Remove Saved Style', `Remove ${quoted(target.name)} from Saved Styles in all your books? This book keeps its look: it goes back to ${baseName}, with the same settings. Other books that use it keep a copy.`, { ok: 'Remove', danger: true });
      if (!ok || currentBook() !== book) return false;
      if (!writeSavedStyles(savedStyles().filter((s) => s.id !== target.id))) {
        toast(SAVE_FAILED);
        return false;
      }
      const inUse = book.styleId === target.id;
      if (inUse) {
        if (editing?.id === target.id) editing = null;
        step('style:remove', (b) => {
          if (!isRecord(b.styleMods)) b.styleMods = {};
          if (isEmpty(target.mods)) delete b.styleMods[target.base];
          else b.styleMods[target.base] = plainCopy(target.mods);
          b.styleId = target.base;
          delete b.savedStyle;
        });
        toast(`Removed ${quoted(target.name)}. This book keeps its look as ${baseName}.`);
      } else {
        toast(`Removed ${quoted(target.name)}.`);
        renderAll();
      }
      return true;
    }
    default:
      return false;
  }
}

/**
 * Starts a new saved style from the current design, named by the author,
 * and starts editing it.
 */
export async function createOwnStyle() {
  const book = currentBook();
  if (!book) return false;
  const base = baseStyle(book);
  const from = base.saved ? quoted(base.name) : base.name;
  const name = await askText('Create Your Own Style', `Name your style. It starts as a copy of ${from}; next you change anything you like (headings, drop caps, breaks, fonts), and it’s kept for all your books.`, { value: 'My Style', ok: 'Create Style' });
  if (name === null || !name.trim() || currentBook() !== book) return false;
  const saved = newSaved(name.trim(), book);
  if (!writeSavedStyles([...savedStyles(), saved])) {
    toast(SAVE_FAILED);
    return false;
  }
  selectStyle(saved.id);
  return startSavedEdit(saved);
}

/**
 * Starts editing a saved style: the book goes onto it (taking its fonts
 * and options) and the changes made in the configuration panel go into
 * the book's copy of it until `finishSavedEdit`.
 */
export function startSavedEdit(saved) {
  const book = currentBook();
  const target = saved && savedTarget(saved.id, book);
  if (!book || !target) return false;
  if (book.styleId !== target.id) selectStyle(target.id);
  editing = {
    id: target.id,
    name: target.name,
    fonts: plainCopy(book.fonts || {}),
    opts: plainCopy(book.opts || {}),
    copy: plainCopy(book.savedStyle),
  };
  screens.openPanel(`Editing ${quoted(target.name)}`);
  renderAll();
  return true;
}

/**
 * Ends editing a saved style. With `save`, its modifications, fonts and
 * options as they are now are written into the saved style with a new
 * `savedAt`; without, the saved style, fonts and options are put back.
 */
export function finishSavedEdit(save) {
  const book = currentBook();
  const was = editing;
  if (!book || !was) return false;
  editing = null;
  if (save) {
    const working = cleanSavedStyle(book.savedStyle);
    const list = savedStyles();
    const at = list.findIndex((s) => s.id === was.id);
    const record = {
      ...(at >= 0 ? list[at] : working),
      mods: working?.mods || {},
      fonts: savedFonts(book.fonts),
      opts: savedOpts(book.opts),
      savedAt: new Date().toISOString(),
    };
    if (at >= 0) list[at] = record;
    else list.push(record);
    if (!writeSavedStyles(list)) {
      editing = was;
      toast(SAVE_FAILED);
      return false;
    }
    return step('style:saved', (b) => { b.savedStyle = plainCopy(record); });
  }
  return step('style:saved', (b) => {
    if (was.copy) b.savedStyle = was.copy;
    b.fonts = was.fonts;
    b.opts = was.opts;
  });
}

/** Forgets a saved style being edited (for tests). */
export function resetDesignState() {
  editing = null;
}
