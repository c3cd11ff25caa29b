// Element text read into blocks once: the preview renders the whole book
// again after every edit, and reading a chapter's pictures is the slow part.
import { toBlocks } from '../book/markup.js';
import { recentMap } from '../recent-map.js';

// Texts kept, counted by entries and by characters: an edited chapter
// leaves its earlier versions here until they are pushed out, least
// recently read first (a text past the whole size is not kept).
const memo = recentMap({ maxEntries: 2000, maxSize: 48 * 1024 * 1024, keepNewest: false });

// A picture's data inside an `img`: the browser's parser takes several
// milliseconds per megabyte of attribute, so long data is lifted out before
// the text is parsed and put back into the blocks after. Only data that
// reads the same parsed or not, and that the block reader would accept, is
// lifted (no entities, quotes, brackets, white space, backslashes or
// backticks); the stand-in keeps the picture's type for the reader's check.
// Found by plain searching rather than one regular expression: a pattern
// that spans the data overflows the engine's stack on pictures of a few MB.
// `fragmentRoot` keeps picture data from the parser for every reader; here
// it never enters the parsed text at all, which also spares the block
// reader its checks on megabytes (a book's blocks read 20–60 ms sooner).
const SRC_START = /<img\b[^>]*?\ssrc="(data:image\/[^",]*,)/g;
const NOT_LIFTABLE = /["'<>&\s\\`\u0000]/;
const MIN_LIFT = 2048;
// Stand-ins name this page's run, so no real picture can pass for one.
const RUN = Math.random().toString(36).slice(2, 10);
const STAND_IN = new RegExp(`^data:image/[^,]*,lifted-${RUN}-(\\d+)$`);

function readBlocks(html) {
  if (!html.includes('<img')) return toBlocks(html);
  const lifted = [];
  const parts = [];
  let last = 0;
  SRC_START.lastIndex = 0;
  for (let m = SRC_START.exec(html); m; m = SRC_START.exec(html)) {
    const dataStart = m.index + m[0].length;
    const end = html.indexOf('"', dataStart);
    if (end < 0) break;
    const data = html.slice(dataStart, end);
    SRC_START.lastIndex = end + 1;
    if (data.length < MIN_LIFT || NOT_LIFTABLE.test(data)) continue;
    // Cut from the text as one piece: a joined copy would be copied again
    // the first time it is looked up by.
    lifted.push(html.slice(dataStart - m[1].length, end));
    parts.push(html.slice(last, dataStart), `lifted-${RUN}-${lifted.length - 1}`);
    last = end;
  }
  parts.push(html.slice(last));
  const light = parts.join('');
  const blocks = toBlocks(light);
  if (!lifted.length) return blocks;
  for (const block of blocks) {
    const m = block.type === 'image' ? STAND_IN.exec(block.src) : null;
    if (m) block.src = lifted[Number(m[1])];
  }
  return blocks;
}

/**
 * The blocks of a text (`toBlocks`), read once and kept while the text is
 * in use: the most recently read texts, up to 2000 of them and 48 million
 * characters. The blocks are shared: callers must not change them.
 */
export function blocksOf(html) {
  const key = String(html ?? '');
  return memo.get(key) || memo.set(key, readBlocks(key));
}
