// RTF manuscripts, read in one pass with a stack of group states. Every
// count in the file (\bin lengths, \uc fallbacks) is bounded by the data
// that is actually there.
import { escHTML, noteBook } from './outside.js';

const SKIPPED = new Set(['fonttbl', 'colortbl', 'pict', 'header', 'footer', 'headerl', 'headerr', 'headerf', 'footerl', 'footerr', 'footerf',
  'generator', 'listtable', 'listoverridetable', 'rsidtbl', 'xmlnstbl', 'themedata', 'colorschememapping', 'latentstyles', 'datastore',
  'fldinst', 'object', 'objdata', 'shppict', 'nonshppict', 'bkmkstart', 'bkmkend', 'filetbl', 'revtbl', 'pgdsctbl', 'mmathPr', 'wgrffmtfilter']);
const CHARS = { emdash: '\u2014', endash: '\u2013', lquote: '\u2018', rquote: '\u2019', ldblquote: '\u201c', rdblquote: '\u201d', bullet: '\u2022', tab: ' ' };
const CP1252 = new TextDecoder('windows-1252');
const MAX_DEPTH = 1000;

/**
 * The conversion of an RTF file (as text, one character per byte):
 * `{ html, title, author }`.
 */
export function rtfToHTML(text) {
  const src = String(text ?? '');
  const notes = noteBook();
  const styleNames = {};
  const info = { title: '', author: '' };
  let st = { i: false, b: false, ul: false, skip: false, uc: 1, dest: 'body' };
  const stack = [];
  const out = [];
  let para = []; // runs: { text, i, b, ul } or { br: true }
  let paraStyle = null;
  let outline = null;
  let styleEntry = null; // { num, name }
  let note = null; // { runs: [], saved } while in a footnote
  let pendingSkip = 0; // fallback characters still to skip after \u

  const target = () => (note && st.dest === 'note' ? note.runs : para);
  const emit = (chars) => {
    if (!chars) return;
    if (st.skip) return;
    if (st.dest === 'stylesheet') {
      if (styleEntry) styleEntry.name += chars;
      return;
    }
    if (st.dest === 'title' || st.dest === 'author') {
      info[st.dest] += chars;
      return;
    }
    if (st.dest === 'info') return;
    const runs = target();
    const last = runs[runs.length - 1];
    if (last && !last.br && !last.raw && last.i === st.i && last.b === st.b && last.ul === st.ul) last.text += chars;
    else runs.push({ text: chars, i: st.i, b: st.b, ul: st.ul });
  };
  const runsHTML = (runs) => runs.map((r) => {
    if (r.br) return '<br>';
    if (r.raw) return r.raw;
    let h = escHTML(r.text);
    if (r.ul) h = `<span class="underline">${h}</span>`;
    if (r.b) h = `<strong>${h}</strong>`;
    if (r.i) h = `<em>${h}</em>`;
    return h;
  }).join('');
  const endPara = () => {
    if (st.dest === 'note' && note) {
      note.runs.push({ br: true });
      return;
    }
    if (st.dest !== 'body' || st.skip) return;
    const html = runsHTML(para).trim();
    const name = (styleNames[paraStyle] || '').toLowerCase();
    const h = /heading\s*(\d)/.exec(name);
    const level = outline !== null ? outline + 1 : h ? Number(h[1]) : 0;
    if (level && html) out.push(`<h${Math.min(5, level)}>${html}</h${Math.min(5, level)}>`);
    else out.push(`<p>${html}</p>`);
    para = [];
  };

  let i = 0;
  const n = src.length;
  while (i < n) {
    const c = src[i];
    if (c === '{') {
      if (stack.length >= MAX_DEPTH) throw new Error('The file nests its groups too deeply.');
      stack.push(st);
      st = { ...st };
      if (src[i + 1] === '\\' && src[i + 2] === '*') {
        st.skip = true;
        i += 3;
      } else i++;
      continue;
    }
    if (c === '}') {
      const closing = st;
      st = stack.pop() || st;
      if (closing.dest === 'stylesheet' && st.dest === 'stylesheet' && styleEntry) {
        styleNames[styleEntry.num] = styleEntry.name.replace(/;\s*$/, '').trim();
        styleEntry = null;
      }
      if (closing.dest === 'note' && st.dest !== 'note' && note) {
        const runs = note.runs;
        while (runs.length && runs[runs.length - 1].br) runs.pop();
        while (runs.length && runs[0].br) runs.shift();
        const ref = notes.add(runsHTML(runs).trim());
        note = null;
        para.push({ text: '', i: false, b: false, ul: false, raw: ref });
      }
      pendingSkip = 0;
      i++;
      continue;
    }
    if (c === '\\') {
      const next = src[i + 1];
      if (next === undefined) break;
      if (next === '\'') {
        const hex = src.slice(i + 2, i + 4);
        if (/^[0-9a-fA-F]{2}$/.test(hex)) {
          if (pendingSkip > 0) pendingSkip--;
          else emit(CP1252.decode(new Uint8Array([parseInt(hex, 16)])));
        }
        i += 4;
        continue;
      }
      if (next === '\\' || next === '{' || next === '}') {
        if (pendingSkip > 0) pendingSkip--;
        else emit(next);
        i += 2;
        continue;
      }
      if (next === '~') { emit(' '); i += 2; continue; }
      if (next === '-' || next === '_' || next === ':' || next === '|') { i += 2; continue; }
      if (next === '\n' || next === '\r') { endPara(); i += 2; continue; }
      const m = /^([a-zA-Z]{1,32})(-?\d{1,10})?[ ]?/.exec(src.slice(i + 1, i + 50));
      if (!m) { i += 2; continue; }
      i += 1 + m[0].length;
      const word = m[1];
      const param = m[2] === undefined ? null : Number(m[2]);
      if (word === 'bin') {
        // Raw bytes follow: skipped, never read as text, and never past the end.
        const len = Math.max(0, param || 0);
        i = Math.min(n, i + len);
        continue;
      }
      if (word === 'u' && param !== null) {
        const cp = param < 0 ? param + 65536 : param;
        emit(cp > 0 && cp <= 0x10ffff && !(cp >= 0xd800 && cp <= 0xdfff) ? String.fromCodePoint(cp) : '\ufffd');
        pendingSkip = st.uc;
        continue;
      }
      pendingSkip = 0;
      if (SKIPPED.has(word)) { st.skip = true; continue; }
      switch (word) {
        case 'par': endPara(); break;
        case 'line': target().push({ br: true }); break;
        case 'cell': emit(' '); break;
        case 'row': endPara(); break;
        case 'i': st.i = param !== 0; break;
        case 'b': st.b = param !== 0; break;
        case 'ul': st.ul = param !== 0; break;
        case 'ulnone': st.ul = false; break;
        case 'plain': st.i = st.b = st.ul = false; break;
        case 'pard': paraStyle = null; outline = null; break;
        case 's':
          if (st.dest === 'stylesheet') styleEntry = { num: param ?? 0, name: '' };
          else paraStyle = param ?? 0;
          break;
        case 'outlinelevel': outline = param !== null && param >= 0 && param < 9 ? param : null; break;
        case 'uc': st.uc = Math.max(0, Math.min(10, param ?? 1)); break;
        case 'stylesheet': st.dest = 'stylesheet'; break;
        case 'info': st.dest = 'info'; break;
        case 'title': if (st.dest === 'info') st.dest = 'title'; break;
        case 'author': if (st.dest === 'info') st.dest = 'author'; break;
        case 'footnote':
          if (!note && st.dest === 'body') {
            note = { runs: [] };
            st.dest = 'note';
            st.skip = false;
          } else st.skip = true;
          break;
        default:
          if (CHARS[word]) emit(CHARS[word]);
      }
      continue;
    }
    if (c === '\r' || c === '\n') { i++; continue; }
    // Plain text: taken in one slice up to the next control character.
    let j = i;
    while (j < n && src[j] !== '\\' && src[j] !== '{' && src[j] !== '}' && src[j] !== '\r' && src[j] !== '\n') j++;
    let chunk = src.slice(i, j);
    if (pendingSkip > 0) {
      const k = Math.min(pendingSkip, chunk.length);
      chunk = chunk.slice(k);
      pendingSkip -= k;
    }
    emit(chunk);
    i = j;
  }
  if (para.some((r) => r.br || r.raw || r.text.trim())) endPara();
  return { html: out.join('\n') + notes.list(), title: info.title.trim(), author: info.author.trim() };
}
