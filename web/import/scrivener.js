// Writing projects with a binder (a .scriv folder, or a ZIP of one): the
// Draft folder in binder order becomes the manuscript, folders of folders
// parts, the documents inside a chapter its scenes; synopses, status and
// label colours come along per chapter. Only files the project's binder
// names are read, each by its exact name in the project's file list: an id
// from the binder never becomes a path of its own making.
import JSZip from '../vendor/jszip.js';
import { EL_LABELS } from '../book/types.js';
import { rtfToHTML } from './rtf.js';
import { escHTML } from './outside.js';

export const NOT_A_PROJECT = 'That doesn’t look like a Scrivener project: there’s no .scrivx file in it.';
export const NO_DRAFT = 'No Draft (Manuscript) folder was found in that Scrivener project.';
export const EMPTY_DRAFT = 'The Draft folder in that project is empty.';
export const UNREADABLE = 'That Scrivener project couldn’t be read. Try compressing the .scriv project again.';
export const partOfProject = (name, desktop = true) => (desktop
  ? `“${name}” is a Scrivener project, or part of one. To bring the whole project in, choose Import ▸ Import Scrivener Project… and pick the .scriv project (no need to compress it).`
  : `“${name}” is a Scrivener project, or part of one. To bring the whole project in, compress the .scriv project on a Mac (or choose the .scriv folder on Windows) and import that.`);

/** Binder items read at most, and how deep folders may nest: real projects stay far below both. */
export const MAX_ITEMS = 20000;
export const MAX_NESTING = 64;

/** An error whose words are for the author. */
export class ProjectError extends Error {}

/**
 * A project source from a ZIP archive (a JSZip): `{ names, text(name),
 * bytes(name) }`, reading only entries by their exact names.
 */
export function scrivFromZip(zip) {
  const entries = new Map();
  zip.forEach((name, entry) => {
    if (!entry.dir) entries.set(name, entry);
  });
  return {
    names: [...entries.keys()],
    has: (name) => entries.has(name),
    text: (name) => entries.get(name).async('string'),
    bytes: (name) => entries.get(name).async('uint8array'),
  };
}

/** A project source from a folder's files (`{ name, bytes }`, names relative to the chosen folder). */
export function scrivFromFiles(files) {
  const byName = new Map(files.map((f) => [String(f.name).replace(/\\/g, '/'), f]));
  const bytesOf = async (name) => {
    const data = await (typeof byName.get(name).bytes === 'function' ? byName.get(name).bytes() : byName.get(name).bytes);
    return data instanceof Uint8Array ? data : new Uint8Array(data || []);
  };
  return {
    names: [...byName.keys()],
    has: (name) => byName.has(name),
    text: async (name) => new TextDecoder().decode(await bytesOf(name)),
    bytes: bytesOf,
  };
}

/** A source from an archive's bytes; a damaged archive is the author's error. */
export async function scrivFromBytes(bytes) {
  try {
    return scrivFromZip(await JSZip.loadAsync(bytes));
  } catch {
    throw new ProjectError(UNREADABLE);
  }
}

const STATUS_WORDS = [
  [/final|done|complete/i, 'final'],
  [/revis|second/i, 'revised'],
  [/draft/i, 'draft'],
  [/to ?do|idea|outline/i, 'todo'],
];
/** The element status a project's status name stands for, or ''. */
export function statusOf(name) {
  return STATUS_WORDS.find(([re]) => re.test(String(name || '')))?.[1] || '';
}

const hexRGB = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
/** The element label colour nearest to "r g b" (each 0 to 1), or ''. */
export function labelOf(color) {
  const rgb = String(color || '').trim().split(/\s+/).map(Number);
  if (rgb.length < 3 || rgb.slice(0, 3).some((v) => !Number.isFinite(v))) return '';
  const want = rgb.slice(0, 3).map((v) => Math.round(Math.max(0, Math.min(1, v)) * 255));
  let best = '';
  let bestD = Infinity;
  for (const [key, info] of Object.entries(EL_LABELS)) {
    if (!key || !info?.color) continue;
    const d = hexRGB(info.color).reduce((s, v, i) => s + (v - want[i]) ** 2, 0);
    if (d < bestD) {
      bestD = d;
      best = key;
    }
  }
  return best;
}

// Child elements by tag name, direct children only. Siblings are walked
// rather than a live collection spread, which some DOMs make quadratic.
const kids = (el, tag) => {
  const out = [];
  for (let c = el?.firstElementChild; c; c = c.nextElementSibling) if (c.tagName === tag) out.push(c);
  return out;
};
const byTag = (doc, tag) => {
  const coll = doc.getElementsByTagName(tag);
  const out = [];
  for (let i = 0; i < coll.length && i < MAX_ITEMS; i++) out.push(coll[i]);
  return out;
};
const kid = (el, tag) => kids(el, tag)[0] || null;
const field = (el, name) => el.getAttribute(name) ?? kid(el, name)?.textContent ?? '';
const SAFE_UUID = /^[A-Za-z0-9-]{1,64}$/;
const SAFE_ID = /^\d{1,12}$/;

// The binder as plain records: { type, uuid, id, title, include, status, label, children }.
function readBinder(draft) {
  let count = 0;
  const walk = (el, depth) => {
    if (++count > MAX_ITEMS || depth > MAX_NESTING) throw new ProjectError(UNREADABLE);
    const meta = kid(el, 'MetaData');
    return {
      type: field(el, 'Type'),
      uuid: field(el, 'UUID'),
      id: field(el, 'ID'),
      title: kid(el, 'Title')?.textContent.trim() || '',
      include: (meta ? field(meta, 'IncludeInCompile') : '').trim().toLowerCase() !== 'no',
      status: meta ? field(meta, 'StatusID').trim() : '',
      label: meta ? field(meta, 'LabelID').trim() : '',
      children: kids(kid(el, 'Children'), 'BinderItem').map((c) => walk(c, depth + 1)),
    };
  };
  return walk(draft, 0);
}

const isFolder = (item) => /folder/i.test(item.type);

/**
 * The manuscript conversion record of a project source: `h1` per part and
 * chapter, the scenes joined by ornamental breaks, and per-element `meta`
 * (synopsis, status, label). Throws `ProjectError` with the reason.
 */
export async function scrivConv(source, projectName = '') {
  const projectFile = source.names.find((n) => /\.scrivx$/i.test(n) && !/(^|\/)__MACOSX\//.test(n));
  if (!projectFile) throw new ProjectError(NOT_A_PROJECT);
  const base = projectFile.includes('/') ? projectFile.slice(0, projectFile.lastIndexOf('/') + 1) : '';
  const doc = new DOMParser().parseFromString(await source.text(projectFile), 'application/xml');
  if (doc.getElementsByTagName('parsererror').length) throw new ProjectError(UNREADABLE);
  const draftEl = kids(kid(doc.documentElement, 'Binder'), 'BinderItem').find((el) => field(el, 'Type') === 'DraftFolder');
  if (!draftEl) throw new ProjectError(NO_DRAFT);
  const draft = readBinder(draftEl);

  const statuses = new Map(byTag(doc, 'Status').map((s) => [s.getAttribute('ID'), s.textContent.trim()]));
  const labels = new Map(byTag(doc, 'Label').map((l) => [l.getAttribute('ID'), l.getAttribute('Color') || '']));

  // A document's text and synopsis, by the exact names the project uses.
  const fileOf = (item, newer, older) => {
    const names = [];
    if (SAFE_UUID.test(item.uuid)) names.push(`${base}Files/Data/${item.uuid}/${newer}`);
    if (SAFE_ID.test(item.id)) names.push(`${base}Files/Docs/${item.id}${older}`);
    return names.find((n) => source.has(n)) || null;
  };
  let noteBase = 0;
  const textOf = async (item) => {
    const name = fileOf(item, 'content.rtf', '.rtf');
    if (!name) return '';
    const { html } = rtfToHTML(new TextDecoder('latin1').decode(await source.bytes(name)));
    // Notes numbered per document would clash once documents are joined.
    let most = 0;
    const renumbered = html
      .replace(/(href="#|id=")(footnote|endnote)-(\d+)"/g, (m, lead, kind, n) => {
        most = Math.max(most, Number(n));
        return `${lead}${kind}-${noteBase + Number(n)}"`;
      })
      .replace(/<(\/?)h1\b/g, '<$1h2');
    noteBase += most;
    return /[^\s]/.test(renumbered.replace(/<(?!img)[^>]*>/g, '')) ? renumbered : '';
  };
  const synopsisOf = async (item) => {
    const name = fileOf(item, 'synopsis.txt', '_synopsis.txt');
    return name ? (await source.text(name)).trim() : '';
  };
  const included = (items) => items.filter((i) => i.include);
  const descendants = (item) => included(item.children).flatMap((c) => [c, ...descendants(c)]);

  const meta = [];
  const chunks = [];
  const element = async (item, heading) => {
    const own = await synopsisOf(item);
    let synopsis = own;
    if (!synopsis) {
      const lines = [];
      for (const d of descendants(item)) {
        const s = await synopsisOf(d);
        if (s) lines.push(d.title ? `${d.title}: ${s}` : s);
      }
      synopsis = lines.join('\n');
    }
    meta.push({ synopsis, status: statusOf(statuses.get(item.status)), label: labelOf(labels.get(item.label)) });
    chunks.push(heading);
  };
  const chapter = async (item) => {
    await element(item, `<h1>${escHTML(item.title || 'Untitled')}</h1>`);
    const texts = [];
    for (const d of [item, ...descendants(item)]) {
      const t = await textOf(d);
      if (t) texts.push(t);
    }
    chunks.push(texts.join('<hr>'));
  };

  const top = included(draft.children);
  if (!top.length) throw new ProjectError(EMPTY_DRAFT);
  for (const item of top) {
    if (isFolder(item) && item.children.some(isFolder)) {
      await element(item, `<h1 data-type="part">${escHTML(item.title || 'Untitled')}</h1>`);
      chunks.push(await textOf(item));
      for (const child of included(item.children)) await chapter(child);
    } else {
      await chapter(item);
    }
  }
  const props = kid(doc.documentElement, 'ProjectProperties');
  const folderName = projectName.replace(/\.(scriv|scrivx|zip)$/i, '').replace(/\.scriv$/i, '').replace(/[_-]+/g, ' ').trim();
  return {
    html: chunks.join('\n'),
    title: (props && kid(props, 'ProjectTitle')?.textContent.trim()) || folderName,
    author: (props && (kid(props, 'FullName')?.textContent.trim() || kid(props, 'AbbreviatedName')?.textContent.trim())) || '',
    meta,
    kind: 'scriv',
  };
}
