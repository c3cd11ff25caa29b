// Where the ebook preview goes after it is laid out again: a place is an
// element index and a position within that element's pages, so the reader
// stays in the same part of the same chapter whatever the device, text size
// or design. The screens around the preview say what the author is doing
// (choosing designs, editing one feature, on Title Info) through the focus.

const SAMPLE_TYPES = new Set(['chapter', 'prologue', 'epilogue']);

const start = (index) => ({ index, fraction: 0 });

// The chapter designs are shown on: the selected chapter, prologue or
// epilogue, else the first chapter in the preview.
function sampleChapter(parts, elements, selected) {
  const shown = (i) => parts.some((p) => p.index === i);
  if (SAMPLE_TYPES.has(elements[selected]?.type) && shown(selected)) return selected;
  const first = parts.find((p) => elements[p.index]?.type === 'chapter');
  return first ? first.index : -1;
}

/**
 * The place to show after laying the preview out:
 * 1. while designs are being chosen and one was just picked (or the heading
 *    or first-paragraph feature is being edited): the start of the held
 *    element when it is a chapter, prologue or epilogue, else the sample
 *    chapter; nothing else is considered;
 * 2. otherwise the held place (taken before a device, reader setting or
 *    edit re-laid the preview);
 * 3. when asked to jump: the title page (the cover on Title Info's cover
 *    tab) on Title Info; an example of the feature being edited; the
 *    sample chapter while choosing designs; else the selected element;
 * 4. else the place shown before.
 * `focus`: {choosingDesigns, designPicked, feature, featureExample,
 * titleInfo, coverTab}. Returns {index, fraction} or null.
 */
export function chooseTarget({ held = null, before = null, jump = false, focus = {}, selected = -1, elements = [], parts = [] }) {
  const f = focus || {};
  const shown = (i) => parts.some((p) => p.index === i);
  if (f.choosingDesigns && (f.designPicked || f.feature === 'heading' || f.feature === 'firstpara')) {
    if (held && SAMPLE_TYPES.has(elements[held.index]?.type) && shown(held.index)) return start(held.index);
    const sample = sampleChapter(parts, elements, selected);
    return sample >= 0 ? start(sample) : held || before;
  }
  if (held) return held;
  if (jump) {
    if (f.titleInfo) {
      if (f.coverTab && shown(-1)) return start(-1);
      const title = parts.find((p) => elements[p.index]?.type === 'title');
      if (title) return start(title.index);
    }
    if (f.feature && Number.isInteger(f.featureExample) && shown(f.featureExample)) return start(f.featureExample);
    if (f.choosingDesigns) {
      const sample = sampleChapter(parts, elements, selected);
      if (sample >= 0) return start(sample);
    }
    if (shown(selected)) return start(selected);
  }
  return before;
}
