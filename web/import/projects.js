// Import › Import Scrivener Project…: on the desktop the author chooses the
// folder that holds the project; the shell lists a .scriv (or .vellum)
// folder as one item and reads it as an archive. In a browser a compressed
// project or the project folder itself is chosen.
import { toast } from '../look/toast.js';
import { askChoice, folderPick, openPick } from '../look/dialogs.js';
import { inShell, invoke } from '../desk/shell.js';
import { importIntoLibrary, importManuscript, MANUSCRIPT_LIMIT } from './manuscript.js';
import { scrivConv, scrivFromFiles, ProjectError } from './scrivener.js';
import { pickFolderListing } from './folder.js';

export const SCRIV_BOX_TITLE = 'Import a Scrivener Project';
export const SCRIV_BOX_TEXT = 'Tessary brings in your Draft (Manuscript) folder in binder order: folders become chapters, the documents inside them become scenes, and synopses, status and labels come too. Front matter, research and notes stay in Scrivener.';
const PROJECT = /\.(scriv|vellum)$/i;
const baseName = (path) => String(path).split(/[\\/]/).filter(Boolean).pop() || '';

/** Imports the projects a folder listing (`fl_pick_folder`) holds; resolves with the batch or null. */
export async function importListedProjects(listing) {
  if (!listing) return null;
  if (PROJECT.test(listing.name || '')) {
    toast(`Choose the folder that holds “${listing.name}”, not the project itself.`);
    return null;
  }
  const projects = (listing.files || []).filter((f) => PROJECT.test(f.rel || ''));
  if (!projects.length) {
    toast('There’s no Scrivener project (.scriv) in that folder.');
    return null;
  }
  return importIntoLibrary(projects.map((f) => ({
    name: baseName(f.rel),
    path: f.path,
    bytes: () => invoke('fl_read', { path: f.path, limit: MANUSCRIPT_LIMIT }),
  })), projects.length === 1);
}

/** A project from a browser's folder choice: made a book and opened. */
export async function importScrivener(source, name, batch = null) {
  try {
    const conv = await scrivConv(source, name);
    return importManuscript(conv, { name }, 'scriv', batch);
  } catch (err) {
    toast(err instanceof ProjectError ? err.message : 'That Scrivener project couldn’t be read. Try compressing the .scriv project again.');
    return null;
  }
}

/** The import box and what it leads to. */
export async function openScrivImport() {
  if (inShell()) {
    const choice = await askChoice(SCRIV_BOX_TITLE, SCRIV_BOX_TEXT, [{ id: 'choose', label: 'Choose Project…' }, { id: null, label: 'Cancel' }]);
    if (choice !== 'choose') return null;
    return importListedProjects(await pickFolderListing());
  }
  const choice = await askChoice(SCRIV_BOX_TITLE, SCRIV_BOX_TEXT, [
    { id: 'folder', label: 'Choose Folder…' }, { id: 'zip', label: 'Choose .zip…' }, { id: null, label: 'Cancel' },
  ]);
  if (choice === 'zip') {
    const picked = await openPick({ accept: '.zip' });
    return picked?.length ? importIntoLibrary(picked.map((f) => ({ name: f.name, bytes: f.bytes })), true) : null;
  }
  if (choice !== 'folder') return null;
  const files = await folderPick();
  if (!files) return null;
  const top = String(files[0].webkitRelativePath || '').split('/')[0] || 'Project';
  const source = scrivFromFiles(files.map((f) => ({ name: f.webkitRelativePath || f.name, bytes: async () => new Uint8Array(await f.arrayBuffer()) })));
  return importScrivener(source, top);
}
