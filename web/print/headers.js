// Running heads and page numbers: the choices, the presets, and the header
// record as every reader sees it.

/** What a head or foot slot shows. */
export const HF_TEXT = Object.freeze({
  none: 'None',
  author: 'Author name',
  title: 'Book title',
  chapter: 'Chapter title',
});

/** Where the page number goes. */
export const HF_NUMBER = Object.freeze({
  'foot-center': 'Footer, centered',
  'foot-outside': 'Footer, outside corner',
  'head-outside': 'Header, outside corner',
  none: 'None',
});

const preset = (id, label, vh, rh, vf, rf, number, opening) => Object.freeze({ id, label, vh, rh, vf, rf, number, opening });

/** The header presets, in the order they are offered. */
export const HF_PRESETS = Object.freeze([
  preset('classic', 'Numbers in the header', 'author', 'title', 'none', 'none', 'head-outside', true),
  preset('centered', 'Names on top, number below', 'author', 'title', 'none', 'none', 'foot-center', true),
  preset('chapter', 'Book and chapter titles', 'title', 'chapter', 'none', 'none', 'head-outside', true),
  preset('titles', 'Book title on both pages', 'title', 'title', 'none', 'none', 'head-outside', true),
  preset('footer', 'Everything in the footer', 'none', 'none', 'author', 'title', 'foot-outside', true),
  preset('number-center', 'Page numbers only, centered', 'none', 'none', 'none', 'none', 'foot-center', true),
  preset('number-corner', 'Page numbers only, in the corner', 'none', 'none', 'none', 'none', 'foot-outside', true),
  preset('number-top', 'Page numbers at the top', 'none', 'none', 'none', 'none', 'head-outside', false),
  preset('none', 'None', 'none', 'none', 'none', 'none', 'none', false),
]);

const HF_KEYS = ['vh', 'rh', 'vf', 'rf', 'number', 'opening'];
const slot = (v, fallback) => (Object.hasOwn(HF_TEXT, v) ? v : fallback);
const numberAt = (v, fallback) => (Object.hasOwn(HF_NUMBER, v) ? v : fallback);

/**
 * A stored header record as a full one: `vh`, `rh`, `vf`, `rf`, `number`,
 * `opening`. The older form {layout, verso, recto} is converted; a missing
 * header is the "centered" preset. Values that are not choices take the
 * defaults.
 */
export function hfSettings(h) {
  const rec = h && typeof h === 'object' && !Array.isArray(h) ? h : null;
  if (rec && 'vh' in rec) {
    return {
      vh: slot(rec.vh, 'author'),
      rh: slot(rec.rh, 'title'),
      vf: slot(rec.vf, 'none'),
      rf: slot(rec.rf, 'none'),
      number: numberAt(rec.number, 'foot-center'),
      opening: rec.opening !== false,
    };
  }
  const layout = rec?.layout || 'split';
  const verso = slot(rec?.verso, 'author');
  const recto = slot(rec?.recto, 'title');
  if (layout === 'none') {
    const { vh, rh, vf, rf, number, opening } = HF_PRESETS.find((p) => p.id === 'none');
    return { vh, rh, vf, rf, number, opening };
  }
  if (layout === 'bottom') return { vh: 'none', rh: 'none', vf: verso, rf: recto, number: 'foot-outside', opening: true };
  return { vh: verso, rh: recto, vf: 'none', rf: 'none', number: layout === 'top' ? 'head-outside' : 'foot-center', opening: true };
}

/** The id of the preset a header equals, or "custom". */
export function hfPresetOf(h) {
  const full = hfSettings(h);
  const found = HF_PRESETS.find((p) => HF_KEYS.every((k) => p[k] === full[k]));
  return found ? found.id : 'custom';
}

/** True when the head of the page carries a running head or the page number. */
export function headCarries(h) {
  return h.vh !== 'none' || h.rh !== 'none' || String(h.number).startsWith('head');
}
