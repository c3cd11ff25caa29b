// "Add Your Own Font…": the author picks font files (or a ZIP of them),
// checks how each file is used, confirms the licence, and the fonts are
// stored on this computer.
import { FONT_LIB, UF_VARIANTS, VARIANTS } from './catalogue.js';
import { couldntUse, fontFilesFrom, ufButton, ufPlan, ufStart, ufSummary, ufWarnings } from './files.js';
import { saveUserFont } from './user-fonts.js';
import { chooseFont } from './choose.js';
import { fontBox } from './screen-look.js';
import { esc, uid } from '../book/text.js';
import { openPick } from '../look/dialogs.js';
import { toast } from '../look/toast.js';

const ADD_CATS = { serif: 'Serif', sans: 'Sans serif', display: 'Display', script: 'Script' };
const SAMPLE = 'The quick brown fox jumps over the lazy dog';
const LICENCE = 'I own or have a licence for this font that lets me embed it in ebooks and print books I sell.';

/**
 * Adds the fonts a pending choice plans (the main font and its own fonts).
 * Resolves with the names added, or null when nothing was added (refused,
 * not ready, or storing failed); the author is told either way.
 */
export async function addUserFonts(pending) {
  const plan = ufPlan(pending);
  if (plan.problem || !plan.fonts.length) return null;
  const name = plan.fonts[0].name;
  const bundled = FONT_LIB.find((f) => !f.user && f.name.toLowerCase() === name.toLowerCase());
  if (bundled) {
    toast(`${bundled.name} comes with Tessary already, so there’s no need to add it. To add your own version anyway, give it another name.`,
      { action: `Use ${bundled.name}`, onAction: () => chooseFont(bundled.id) });
    return null;
  }
  const added = [];
  try {
    for (const font of plan.fonts) {
      const existing = FONT_LIB.find((f) => f.user && f.name.toLowerCase() === font.name.toLowerCase());
      const files = Object.values(font.faces);
      const record = {
        id: existing ? existing.id : `user-${uid()}`,
        name: font.name,
        cat: ADD_CATS[pending.cat] ? pending.cat : 'serif',
        addedAt: Date.now(),
        rights: true,
        restricted: files.some((f) => f.info.restricted),
      };
      await saveUserFont(record, Object.fromEntries(Object.entries(font.faces).map(([v, f]) => [v, f.bytes])));
      added.push(font.name);
    }
  } catch {
    toast('Couldn’t save the font on this computer.');
    return null;
  }
  toast(added.length === 1
    ? `Added ${added[0]}. Find it under “My Fonts” in the font list.`
    : `Added ${added.length} fonts (${added.join(', ')}). Find them under “My Fonts”.`);
  return added;
}

let previewCount = 0;

// Shows the sample in the regular file's face; a browser that can't load it keeps its own font.
function showSample(el, file) {
  el.textContent = SAMPLE;
  if (!file || typeof globalThis.FontFace !== 'function' || !globalThis.document.fonts) return;
  const family = `ufp-${++previewCount}`;
  try {
    const face = new globalThis.FontFace(family, file.bytes);
    face.load().then(() => {
      globalThis.document.fonts.add(face);
      el.style.fontFamily = `"${family}", sans-serif`;
    }, () => {});
  } catch { /* not loadable on screen */ }
}

function useOptions(file) {
  const faces = VARIANTS.map((v) => [v, UF_VARIANTS[v]]);
  return [...faces, ['sep', `Own font: ${file.weightName}`], ['skip', 'Don’t use']]
    .map(([value, label]) => `<option value="${value}"${file.use === value ? ' selected' : ''}>${esc(label)}</option>`).join('');
}

/**
 * Opens the dialog. `picked` (`{ name, bytes }` files) skips the file
 * picker. Resolves with the names of the fonts added, or null.
 */
export function openAddFont({ picked = null } = {}) {
  return new Promise((resolve) => {
    let result = null;
    const { box, close } = fontBox('Add Your Own Font', { onClose: () => resolve(result) });
    box.insertAdjacentHTML('beforeend',
      '<p class="font-note">Choose your font’s files: .ttf or .otf, or a .zip holding them. Tessary keeps them on this computer and puts them into your ebooks and print PDFs.</p>' +
      '<div class="font-tools"><button type="button" class="font-choose-files">Choose Font Files…</button></div>' +
      '<p class="font-warning font-bad" hidden></p>' +
      '<div class="font-pending"></div>' +
      '<div class="dialog-buttons"><button type="button" class="font-cancel">Cancel</button>' +
      '<button type="button" class="primary font-add" disabled>Add Font</button></div>');
    const bad = box.querySelector('.font-bad');
    const area = box.querySelector('.font-pending');
    const addButton = box.querySelector('.font-add');
    let pending = null;

    const update = () => {
      if (!pending) return;
      const plan = ufPlan(pending);
      area.querySelector('.font-summary').textContent = ufSummary(pending, plan);
      area.querySelector('.font-warnings').innerHTML = ufWarnings(pending).map((w) => `<p class="font-warning">${esc(w)}</p>`).join('');
      const button = ufButton(pending, plan);
      addButton.textContent = button.label;
      addButton.disabled = button.disabled;
      addButton.title = button.title;
      showSample(area.querySelector('.font-add-sample'), (plan.fonts[0] && plan.fonts[0].faces.regular) || null);
    };

    const show = async (list) => {
      const { files, bad: unusable } = await fontFilesFrom(list);
      bad.hidden = !unusable.length;
      bad.textContent = couldntUse(unusable);
      if (!files.length) return;
      pending = ufStart(files);
      area.innerHTML =
        `<label>Name <input type="text" class="font-name-field" maxlength="60" value="${esc(pending.name)}"></label> ` +
        `<label>Category <select class="font-cat-field">${Object.entries(ADD_CATS)
          .map(([k, v]) => `<option value="${k}"${pending.cat === k ? ' selected' : ''}>${esc(v)}</option>`).join('')}</select></label>` +
        `<table class="font-files">${pending.files.map((f, i) =>
          `<tr><td>${esc(f.name)}</td><td>${esc(f.weightName)}${f.info.italic ? ' Italic' : ''}</td>` +
          `<td><select class="font-use" data-i="${i}" aria-label="${esc(`Use of ${f.name}`)}">${useOptions(f)}</select></td></tr>`).join('')}</table>` +
        '<div class="font-add-sample"></div><p class="font-note font-summary"></p><div class="font-warnings"></div>' +
        `<label><input type="checkbox" class="font-rights"> ${esc(LICENCE)}</label>`;
      area.querySelector('.font-name-field').addEventListener('input', (e) => {
        pending.name = e.target.value;
        update();
      });
      area.querySelector('.font-cat-field').addEventListener('change', (e) => {
        pending.cat = e.target.value;
      });
      area.querySelectorAll('.font-use').forEach((sel) => sel.addEventListener('change', () => {
        pending.files[Number(sel.dataset.i)].use = sel.value;
        update();
      }));
      area.querySelector('.font-rights').addEventListener('change', (e) => {
        pending.rights = e.target.checked;
        update();
      });
      update();
    };

    box.querySelector('.font-choose-files').addEventListener('click', async () => {
      const list = await openPick({ accept: '.ttf,.otf,.zip', multiple: true });
      if (list) await show(list);
    });
    box.querySelector('.font-cancel').addEventListener('click', close);
    addButton.addEventListener('click', async () => {
      if (!pending || addButton.disabled) return;
      addButton.disabled = true;
      result = await addUserFonts(pending);
      if (result) close();
      else update();
    });
    if (picked) show(picked);
  });
}
