// The print engine. It receives the print model and nothing else from the
// book, and works in stages with plain records between them: measured
// segments, words, lines, then pages of drawing operations. It runs in the
// page (as the global `OmbryPrint`) and in node, where its files are read
// from disk.
import { FACES, MEASURE_FEATURES, MISSING, NO_LIGA, face, facesForDrawing, loadFamily, measure } from './engine/faces.js';
import { setAssetLoader } from './engine/assets.js';
import { emojiKey, emojiPattern, printEmoji } from './engine/emoji.js';
import { fam, monoSpace, spaceW } from './engine/segments.js';
import { runsFromHTML } from './engine/runs.js';
import { words } from './engine/words.js';
import { LANG_FILE, hyphenPoints, loadHyphenator, tryHyphenate } from './engine/hyphenate.js';
import { breakLines, drawLine } from './engine/lines.js';
import { ensure, limit, newPage, placeLines, startOnRight } from './engine/pages.js';
import { centerText, dropInk, paragraph } from './engine/paragraph.js';
import { createEngine, loadFor, prepare } from './engine/engine.js';
import { layout, run } from './engine/layout.js';
import { decorate, redecorate } from './engine/decorate.js';
import { drawPage } from './engine/draw.js';
import { pdf } from './engine/pdf.js';
import { preparePictures } from './engine/pictures.js';

export {
  FACES, MEASURE_FEATURES, MISSING, NO_LIGA, face, facesForDrawing, loadFamily, measure, setAssetLoader,
  emojiKey, emojiPattern, printEmoji, fam, monoSpace, spaceW, runsFromHTML, words,
  LANG_FILE, hyphenPoints, loadHyphenator, tryHyphenate, breakLines, drawLine,
  ensure, limit, newPage, placeLines, startOnRight, centerText, dropInk, paragraph,
  createEngine, loadFor, prepare, preparePictures, layout, run, decorate, redecorate, drawPage, pdf,
};

/** The engine's global face of the page. */
export const OmbryPrint = {
  faces: FACES,
  hyphenPoints,
  loadHyphenator,
  loadFamily,
  face,
  measure,
  loadFor,
  prepare,
  preparePictures,
  createEngine,
  setAssetLoader,
  layout,
  redecorate,
  facesForDrawing,
  drawPage,
  pdf,
};

globalThis.OmbryPrint = OmbryPrint;
