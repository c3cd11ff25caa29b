// The run reader: a paragraph's inline markup turned into styled runs of
// text. The markup is read by a small tokenizer of its own rather than by a
// document, so nothing in it is ever loaded or run, and the page and node
// read it the same way.

const VOID = new Set(['br', 'img', 'hr', 'wbr', 'input', 'meta', 'link', 'source', 'area', 'col', 'embed', 'param', 'track']);
// Elements whose content is never text of the book.
const SKIPPED = new Set(['script', 'style', 'template', 'textarea', 'title', 'noscript', 'svg', 'math', 'iframe', 'object']);

const ENTITIES = {
  amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0', shy: '\u00ad',
  ndash: '–', mdash: '—', hellip: '…', lsquo: '‘', rsquo: '’', ldquo: '“', rdquo: '”',
  sbquo: '‚', bdquo: '„', laquo: '«', raquo: '»', lsaquo: '‹', rsaquo: '›',
  copy: '©', reg: '®', trade: '™', deg: '°', middot: '·', bull: '•', times: '×', divide: '÷',
  para: '¶', sect: '§', dagger: '†', Dagger: '‡', prime: '′', Prime: '″', minus: '−',
  thinsp: '\u2009', ensp: '\u2002', emsp: '\u2003', hairsp: '\u200a', zwj: '\u200d', zwnj: '\u200c',
  lrm: '\u200e', rlm: '\u200f', euro: '€', pound: '£', yen: '¥', cent: '¢',
  frac12: '½', frac14: '¼', frac34: '¾', iexcl: '¡', iquest: '¿',
};

/** Text with its character references read (unknown names stay as written). */
export function decodeEntities(text) {
  if (!text.includes('&')) return text;
  return text.replace(/&(?:#(\d{1,7})|#[xX]([0-9a-fA-F]{1,6})|([A-Za-z][A-Za-z0-9]{1,31}));?/g, (all, dec, hex, name) => {
    if (name) return Object.hasOwn(ENTITIES, name) && all.endsWith(';') ? ENTITIES[name] : all;
    const cp = dec ? Number(dec) : parseInt(hex, 16);
    if (cp === 0 || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return '\ufffd';
    return String.fromCodePoint(cp);
  });
}

const ATTR = /([^\s"'<>/=]+)(?:\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'=<>`]+)))?/g;

function readAttrs(text) {
  const attrs = {};
  for (const m of text.matchAll(ATTR)) {
    const name = m[1].toLowerCase();
    if (!(name in attrs)) attrs[name] = decodeEntities(m[2] ?? m[3] ?? m[4] ?? '');
  }
  return attrs;
}

/**
 * Reads markup into a stream of tokens: {text}, {open, attrs, selfClosing}
 * and {close}. Comments and the content of script-like elements are
 * skipped; a "<" that starts no tag is text.
 */
export function tokens(html) {
  const s = String(html ?? '');
  const out = [];
  let i = 0;
  let text = '';
  const flush = () => {
    if (text) out.push({ text: decodeEntities(text) });
    text = '';
  };
  while (i < s.length) {
    const lt = s.indexOf('<', i);
    if (lt < 0) {
      text += s.slice(i);
      break;
    }
    text += s.slice(i, lt);
    if (s.startsWith('<!--', lt)) {
      const end = s.indexOf('-->', lt + 4);
      i = end < 0 ? s.length : end + 3;
      continue;
    }
    const m = /^<(\/?)([A-Za-z][A-Za-z0-9-]*)((?:[^>"']|"[^"]*"|'[^']*')*)>/.exec(s.slice(lt, lt + 4096));
    if (!m) {
      if (s[lt + 1] === '!' || s[lt + 1] === '?') {
        const end = s.indexOf('>', lt);
        i = end < 0 ? s.length : end + 1;
        continue;
      }
      text += '<';
      i = lt + 1;
      continue;
    }
    flush();
    const name = m[2].toLowerCase();
    i = lt + m[0].length;
    if (m[1]) {
      out.push({ close: name });
      continue;
    }
    if (SKIPPED.has(name)) {
      const end = s.toLowerCase().indexOf(`</${name}`, i);
      i = end < 0 ? s.length : s.indexOf('>', end) + 1 || s.length;
      continue;
    }
    const selfClosing = VOID.has(name) || /\/\s*$/.test(m[3]);
    out.push({ open: name, attrs: readAttrs(m[3]), selfClosing });
  }
  flush();
  return out;
}

// The style of an element's content, from its parent's.
function styleOf(parent, tag, attrs) {
  const st = { ...parent };
  const cls = new Set(String(attrs.class || '').split(/\s+/).filter(Boolean));
  if (tag === 'em' || tag === 'i') st.italic = !st.italic;
  if (tag === 'strong' || tag === 'b') st.bold = true;
  if (cls.has('lead-caps')) {
    st.caps = true;
    st.track = 0.09;
  } else if (cls.has('lead-italic')) st.italic = !st.italic;
  else if (cls.has('smallcaps') || cls.has('lead')) st.smallcaps = true;
  if (cls.has('underline')) st.underline = true;
  if (cls.has('strike')) st.strike = true;
  if (cls.has('mono')) st.mono = true;
  else if (cls.has('sans')) st.sans = true;
  if (cls.has('nohyph')) st.nohyph = true;
  if (tag === 'sup') {
    st.sup = true;
    if (cls.has('fn') && attrs['data-fn']) st.fn = attrs['data-fn'];
  } else if (tag === 'sub') st.sub = true;
  if (cls.has('dropcap')) {
    st.dropcap = true;
    st.dropLines = cls.has('raised') ? 0 : cls.has('lines-2') ? 2 : cls.has('lines-4') ? 4 : 3;
  }
  for (const key of Object.keys(st)) if (st[key] === false) delete st[key];
  return st;
}

/**
 * The styled runs of a paragraph's markup: each text with the run style
 * of the elements around it (over `base`); a line break is a run "\n".
 * Tabs and line ends become spaces; runs of spaces are kept.
 */
export function runsFromHTML(html, base = {}) {
  const runs = [];
  const stack = [{ tag: '', st: { ...base } }];
  for (const tok of tokens(html)) {
    const top = stack[stack.length - 1];
    if (tok.text !== undefined) {
      const text = tok.text.replace(/[\t\r\n]+/g, ' ');
      if (text) runs.push({ ...top.st, text });
    } else if (tok.open) {
      if (tok.open === 'br') {
        runs.push({ ...top.st, text: '\n' });
        continue;
      }
      if (tok.selfClosing) continue;
      stack.push({ tag: tok.open, st: styleOf(top.st, tok.open, tok.attrs) });
    } else if (tok.close) {
      for (let k = stack.length - 1; k > 0; k--) {
        if (stack[k].tag === tok.close) {
          stack.length = k;
          break;
        }
      }
    }
  }
  return runs;
}
