// "Check Your Import": the review box over the import check's findings, with
// each finding's places and one-click fix, and the chat-bubble dialog.
import { esc } from '../book/text.js';
import { selectElement } from '../book/seams.js';
import { ed } from '../editor/editor-state.js';
import { state } from '../state.js';
import { toast } from '../look/toast.js';
import { importFindings, summaryLine } from './check.js';
import { applyChats, sendersOf } from './chats.js';

const REVIEW_CSS = `
.import-review { width: min(560px, calc(100vw - 48px)); max-height: calc(100vh - 64px); display: flex; flex-direction: column; }
.import-review .ir-summary { color: var(--muted); font-size: 13px; margin: -4px 0 12px; }
.import-review .ir-intro { margin: 0 0 10px; line-height: 1.45; }
.import-review .ir-list { overflow: auto; margin: 0 -4px; padding: 0 4px; }
.import-review .ir-item { display: grid; grid-template-columns: 26px 1fr; gap: 2px 8px; padding: 10px 0; border-top: 1px solid var(--line); }
.import-review .ir-item:first-child { border-top: 0; }
.import-review .ir-icon { font-size: 16px; line-height: 1.4; }
.import-review .ir-text { font-weight: 600; line-height: 1.4; }
.import-review .ir-more { grid-column: 2; color: #4a4f57; font-size: 13px; line-height: 1.45; }
.import-review .ir-acts { grid-column: 2; display: flex; gap: 8px; margin-top: 6px; flex-wrap: wrap; }
.import-review .ir-acts button { font-size: 13px; padding: 4px 12px; }
.import-review .ir-done { margin: 6px 0; color: var(--accent); }
.import-review .ir-chats { overflow: auto; max-height: 50vh; }
.import-review .ir-run { display: flex; gap: 8px; padding: 8px 0; border-top: 1px solid var(--line); font-size: 13px; line-height: 1.4; }
.import-review .ir-run:first-child { border-top: 0; }
.import-review label.ir-me { display: flex; gap: 8px; align-items: center; margin-top: 12px; font-size: 13px; }
`;

function ensureCSS(doc) {
  if (doc.getElementById('import-review-css')) return;
  const style = doc.createElement('style');
  style.id = 'import-review-css';
  style.textContent = REVIEW_CSS;
  doc.head.append(style);
}

// A box in the page's dialog look; resolves when it closes.
function openBox(html, wire) {
  const doc = globalThis.document;
  ensureCSS(doc);
  doc.querySelector('.import-review-shade')?.remove();
  const shade = doc.createElement('div');
  shade.className = 'dialog-shade import-review-shade';
  shade.innerHTML = `<div class="dialog import-review" role="dialog" aria-modal="true" aria-labelledby="import-review-title">${html}</div>`;
  doc.body.append(shade);
  const box = shade.firstElementChild;
  return new Promise((resolve) => {
    const close = (value) => {
      shade.remove();
      doc.removeEventListener('keydown', onKey, true);
      resolve(value);
    };
    const onKey = (e) => {
      if (e.key === 'Escape' && doc.querySelector('.dialog-shade:last-of-type') === shade) {
        e.preventDefault();
        e.stopPropagation();
        close(null);
      }
    };
    doc.addEventListener('keydown', onKey, true);
    shade.addEventListener('mousedown', (e) => { if (e.target === shade) close(null); });
    wire(box, close);
    (box.querySelector('button.primary') || box.querySelector('button'))?.focus();
  });
}

// Where "Show" is in each finding's places, by the finding's text: the check runs afresh each time.
const stepping = new Map();

/** Shows a place in the editor: selects its element, then its block. */
export function showFinding(hit) {
  if (!hit || hit.index === undefined) return;
  selectElement(hit.index);
  const reveal = () => {
    const root = ed.editor;
    if (!root || hit.block === undefined) return;
    let node = root.children[hit.block];
    if (node && hit.sub >= 0) node = node.children[hit.sub] || node;
    if (!node) return;
    node.scrollIntoView?.({ block: 'center' });
    const range = globalThis.document.createRange();
    range.selectNodeContents(node);
    const sel = globalThis.getSelection?.();
    if (sel) {
      sel.removeAllRanges();
      sel.addRange(range);
    }
  };
  (globalThis.requestAnimationFrame || setTimeout)(() => reveal());
}

/**
 * Opens the review. In automatic mode (right after an import) it opens only
 * when there is something to look at. Resolves with the findings shown.
 */
export async function openReview(auto = false) {
  const book = state.book;
  if (!book) return [];
  const findings = importFindings(book);
  if (auto && !findings.length) return findings;
  const intro = auto ? 'Your book is in. A few things in the manuscript may need a look:' : 'Things in the book that may need a look:';
  const items = findings.map((f, i) => {
    const at = ((stepping.get(f.text) || 0) % Math.max(1, f.hits.length)) + 1;
    const show = f.hits.length ? `<button type="button" data-show="${i}">Show${f.hits.length > 1 ? ` (${at} of ${f.hits.length})` : ''}</button>` : '';
    const fix = f.fix ? `<button type="button" data-fix="${i}">${esc(f.fix.label)}</button>` : '';
    const act = f.act ? `<button type="button" data-act="${i}">${esc(f.act.label)}</button>` : '';
    return `<div class="ir-item"><span class="ir-icon" aria-hidden="true">${esc(f.icon)}</span><div class="ir-text">${esc(f.text)}</div>`
      + (f.more ? `<div class="ir-more">${esc(f.more)}</div>` : '')
      + (show || fix || act ? `<div class="ir-acts">${fix}${act}${show}</div>` : '') + '</div>';
  }).join('');
  const body = findings.length
    ? `<p class="ir-intro">${esc(intro)}</p><div class="ir-list">${items}</div>`
    : '<p class="ir-done">✓ Nothing to fix: chapters, breaks, spacing and quotes all look right.</p>';
  const html = `<h2 id="import-review-title">Check Your Import</h2><div class="ir-summary">${esc(summaryLine(book))}</div>${body}`
    + '<div class="dialog-buttons"><button type="button" class="primary" data-close>Done</button></div>';
  await openBox(html, (box, close) => {
    box.querySelector('[data-close]').addEventListener('click', () => close(null));
    box.querySelectorAll('[data-fix]').forEach((b) => b.addEventListener('click', () => {
      findings[Number(b.dataset.fix)].fix.run();
      close(null);
      // The check runs again over the mended texts.
      setTimeout(() => openReview(false), 0);
    }));
    box.querySelectorAll('[data-act]').forEach((b) => b.addEventListener('click', () => {
      close(null);
      findings[Number(b.dataset.act)].act.run();
    }));
    box.querySelectorAll('[data-show]').forEach((b) => b.addEventListener('click', () => {
      const f = findings[Number(b.dataset.show)];
      const k = (stepping.get(f.text) || 0) % f.hits.length;
      stepping.set(f.text, k + 1);
      close(null);
      showFinding(f.hits[k]);
      if (f.hits.length > 1) toast(`${k + 1} of ${f.hits.length}. Import › Check Import… shows the next.`);
    }));
  });
  return findings;
}

/** "Found {n} text conversations": the runs to turn into bubbles, and who sent from the right side. */
export function openChatsDialog(runs, book = state.book) {
  const senders = sendersOf(runs);
  if (book?.chatMe && senders.includes(book.chatMe)) senders.splice(senders.indexOf(book.chatMe), 1), senders.unshift(book.chatMe);
  const rows = runs.map((run, i) => {
    const first = run.messages.slice(0, 3).map((m) => `${esc(m.name)}: ${esc(m.html.replace(/<[^>]*>/g, ''))}`).join('<br>');
    const more = run.messages.length > 3 ? `<br>… ${run.messages.length - 3} more` : '';
    return `<label class="ir-run"><input type="checkbox" checked data-run="${i}"><span><b>${esc(run.title || 'Untitled')}</b><br>${first}${more}</span></label>`;
  }).join('');
  const options = senders.map((s) => `<option>${esc(s)}</option>`).join('');
  const html = `<h2 id="import-review-title">Found ${runs.length} text ${runs.length === 1 ? 'conversation' : 'conversations'}</h2>`
    + `<div class="ir-chats">${rows}</div><label class="ir-me">Sent by (right side): <select data-me>${options}</select></label>`
    + '<div class="dialog-buttons"><button type="button" data-close>Cancel</button><button type="button" class="primary" data-make>Make Chat Bubbles</button></div>';
  return openBox(html, (box, close) => {
    box.querySelector('[data-close]').addEventListener('click', () => close(0));
    box.querySelector('[data-make]').addEventListener('click', () => {
      const chosen = runs.filter((_, i) => box.querySelector(`[data-run="${i}"]`).checked);
      const me = box.querySelector('[data-me]').value;
      close(applyChats(chosen, me, book));
    });
  });
}
