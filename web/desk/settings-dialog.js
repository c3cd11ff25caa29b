// The Settings dialog. Its Books section holds the books folder and the
// size limit of backup copies; the other sections come later and say so.
import { esc } from '../book/text.js';
import { openSheet } from '../design/screen-look.js';
import { inShell } from './shell.js';
import { fillBooksFolder } from './books-folder.js';
import { limitSelectHTML, wireLimit } from './backups.js';

const ST_CSS = `.st-box{padding:16px 28px;max-width:760px}.st-box h3{font-size:15px;margin:18px 0 8px}
.st-box h3:first-child{margin-top:0}.st-box p{line-height:1.45;margin:0 0 8px}
.bf-path{font-weight:600}.bf-warn{background:#fbf0dc;border-radius:6px;padding:8px 10px;color:#6b4300}
.bf-buttons{display:flex;gap:8px;flex-wrap:wrap}.bf-hint,.st-later{color:var(--muted,#6b7078);font-size:13px}`;

const LATER_SECTIONS = ['Writing', 'Appearance', 'Spelling'];

/** Tessary › Settings…: opens the dialog at its Books section. */
export function openSettings() {
  const { body } = openSheet('settings-sheet', 'Settings');
  const later = LATER_SECTIONS.map((name) => `<h3>${esc(name)}</h3><p class="st-later">These settings come in a later version.</p>`).join('');
  if (!inShell()) {
    body.innerHTML = `<style>${ST_CSS}</style><div class="st-box"><h3>Books</h3>
      <p>In this browser your books are kept in the browser itself. The books folder and backup copies belong to the Tessary desktop program.</p>${later}</div>`;
    return body;
  }
  body.innerHTML = `<style>${ST_CSS}</style><div class="st-box"><h3>Books</h3><section class="bf-section" aria-label="Books folder"></section>
    <h3>Backups</h3><p class="bk-limit-line">Keep up to ${limitSelectHTML()} of copies for each book. The 5 newest copies and the versions you named are always kept.</p>${later}</div>`;
  wireLimit(body);
  fillBooksFolder(body.querySelector('.bf-section'));
  return body;
}
