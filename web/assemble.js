// How the page is put together: every seam a lower module calls through is
// filled here with the capability built above it, in one list grouped by
// subsystem. A seam still at its default is listed in WAITING with the
// capability that will fill it. Nothing else installs another module's seams.
import { setSeams } from './book/seams.js';
import { setOpenSeams } from './book/open.js';
import { setFontLookup, unpackBook } from './book/package.js';
import { BOOK_STATE_SEAMS, state } from './state.js';
import { setDeskHooks } from './desk/hooks.js';
import { wireSaving } from './desk/boot.js';
import { deskOfferFile, deskPaths, deskReveal, loadDeskPaths } from './desk/files.js';
import { setEmptyActions } from './desk/view.js';
import { IS_MAC, keyText, menuModelOf, setMenuActions } from './desk/menu-model.js';
import { sendNativeMenu } from './desk/native-menu.js';
import { startUpdates, updateCheck, updateRestart, updateState } from './desk/updates.js';
import { fixQuotesInBook } from './editor/quotes.js';
import { openAddMultiple } from './editor/side-list.js';
import { setDispatch, setMenuSource, showShortcuts } from './desk/menu-bar.js';
import { cmdClose, cmdOpen, cmdShown } from './look/palette.js';
import { closeThisWindow } from './desk/boot.js';
import { deskOpen, deskSaveAs, deskSaveNow } from './desk/file-commands.js';
import { inShell, invoke, versionText } from './desk/shell.js';
import { selectElement } from './book/seams.js';
import { TYPES, addGroups, isTextType } from './book/types.js';
import { applySmartQuotes } from './editor/quotes.js';
import { toast } from './look/toast.js';
import { infoBox } from './look/dialogs.js';
import { editUndo } from './editor/undo.js';
import { runFormat } from './editor/format.js';
import { addElements, createPart, createVolume, move, removeChosen } from './editor/element-list.js';
import { elementSettings, runElementAction, setElementSetting } from './editor/settings-panel.js';

import {
  BOOK_WINDOW, announce, busSend, deskWindowList, markWindow, onBus, openBookWindow, openPathElsewhere, openSetupWindow, windowOfBook,
  opensElsewhere, shownElsewhere, unmarkWindow, windowTitleFor,
} from './desk/windows.js';
import { openHistory } from './desk/history-dialog.js';
import { backupAllBooks, maybeWarnBackups, openBackups } from './desk/backups.js';
import { warnBooksFolderFallback } from './desk/books-folder.js';
import { openSettings } from './desk/settings-dialog.js';
import { openGenerate } from './ebook/generate-dialog.js';
import { exportDocx } from './docx/export.js';
import { changeEntries, entryOf, libraryBooks, loadIndex, noteStoredBook, setIndexAnnouncer, touchIndex } from './library/index.js';
import { startNewBook, openNewBook } from './library/new-book.js';
import { sampleBook } from './book/sample.js';
import { turnPage, jumpElement } from './ebook/preview.js';
import { printState, moveSpread, printJumpElement } from './print/preview.js';
import { duplicateBook } from './library/duplicate.js';
import { bonusShelvesOn, openHome, openLibraryBook, setBonusShelves, setHomeActions } from './library/home.js';
import { importPaths, openImport, setImportSeams, REVIEW_DELAY } from './import/manuscript.js';
import { openImportReview } from './import/check.js';
import { convertOther } from './import/other-formats.js';
import { reimportFromMenu, watchReimportRequests } from './import/reimport-flow.js';
import { addChaptersFromMenu } from './import/add-chapters.js';
import { openScrivImport } from './import/projects.js';
import { openFolderOfBooks } from './import/folder.js';
import { alreadyInLibrary } from './library/already.js';
import { PACKAGE_FONT_SEAMS, packageFontLookup } from './fonts/user-fonts.js';
import { openFontChooser } from './fonts/font-list.js';
import { openAddFont } from './fonts/add-font.js';
import { openGoogleFonts } from './fonts/google-fonts.js';
import { FONT_ROLE_NAMES } from './fonts/catalogue.js';
import { installDesigns } from './design/install.js';
import { setDesignScreens } from './design/designs.js';
import { openGallery, setGalleryConfigure } from './design/gallery.js';
import { openPanel } from './design/panel.js';
import { SCREEN_SEAMS } from './editor/screen.js';
import { setEditorHooks } from './editor/hooks.js';
import { changeCase, typedChar } from './editor/caps.js';
import { installDevicePreview } from './ebook/preview-install.js';
import { exportEbook } from './ebook/export-file.js';
import { installPrintPreview } from './print/preview-install.js';
import { openHeaderFooter } from './print/header-pane.js';
import { openPrintSettings } from './print/settings-pane.js';
import { openCoverTemplate } from './print/cover-template.js';
import { openLargePrint } from './print/large-print.js';
import { openPublishingDetails } from './publish/publishing-sheet.js';
import { openSpecialEdition } from './print/edges-pane.js';
import { exportPrintPDF } from './print/print-job.js';
import { PLATFORMS, PLATFORM_ORDER } from './book/types.js';

/**
 * Seams that keep their defaults until the capability named beside them is
 * built: set name → seam → capability.
 */
export const WAITING = Object.freeze({
  seam: {
    profileOf: 'author profiles',
    linkedHTML: 'self-updating pages linked to a profile',
    defaultWorkspace: 'workspaces',
    chooseWorkspace: 'workspaces',
  },
  'desk hook': {},
  'editor hook': {
    afterLoad: 'editor features (notes, spelling, find)',
    afterInput: 'spelling and the story codex',
    marginNotes: 'tracked changes and comments',
    readiness: 'the manuscript health check',
    afterTextUndo: 'notes',
    panelsRefresh: 'editor panels',
    beforeInputFirst: 'tracked changes',
    pasteFirst: 'the block clipboard and tracked changes',
    trackingOn: 'tracked changes',
    markDeleted: 'tracked changes',
    insertTracked: 'tracked changes',
    workspace: 'workspaces',
  },
  'import seam': {},
  'open seam': {},
  'style seam': {},
  'preview seam': {},
});

const focusEditor = () => globalThis.document?.getElementById('editor')?.focus();

// The nearest text element before or after the selected one.
function stepChapter(dir) {
  const els = state.book?.elements || [];
  for (let i = state.selected + dir; i >= 0 && i < els.length; i += dir) {
    if (els[i] && isTextType(els[i].type)) return selectElement(i);
  }
  return undefined;
}

function setZoom(scale) {
  zoom = scale === null ? 1 : Math.min(2, Math.max(0.5, Math.round((zoom + scale) * 10) / 10));
  if (inShell()) invoke('fl_set_zoom', { scale: zoom }).catch(() => {});
  else globalThis.document.documentElement.style.zoom = String(zoom);
}
let zoom = 1;

function editCommand(name) {
  const doc = globalThis.document;
  if (!doc.execCommand(name) && name === 'paste') toast(`Use ${IS_MAC ? '⌘V' : 'Ctrl+V'} to paste here.`);
}

// The operations behind the menus, by the names the menu model uses.
// Those not listed here show as "Coming in a later version".
const MENU_ACTIONS = {
  fixQuotes: () => fixQuotesInBook(),
  addMultiple: () => openAddMultiple(),
  library: () => (BOOK_WINDOW ? invoke('fl_focus_window', { label: 'main' }).catch(() => openHome()) : openHome()),
  about: () => infoBox('About Tessary', `Tessary ${versionText()}`),
  newBook: () => (opensElsewhere() ? openSetupWindow({ new: 1 }) : startNewBook()),
  open: () => deskOpen(),
  close: () => (BOOK_WINDOW ? closeThisWindow() : invoke('fl_close_ready').catch(() => {})),
  save: () => deskSaveNow(),
  saveAs: () => deskSaveAs(),
  reveal: () => state.book && deskReveal(deskPaths[state.book.id]),
  history: () => openHistory(),
  openRecent: (id) => openLibraryBook(id),
  // Clear Menu: every book not open leaves Open Recent until it is saved again.
  clearRecent: () => changeEntries(libraryBooks().filter((e) => !e.hidden && !isOpenAnywhere(e.id)).map((e) => [e.id, { hidden: 1 }])),
  previewPage: (direction) => (printState.showing ? moveSpread(direction) : turnPage(direction)),
  previewChapter: (direction) => (printState.showing ? printJumpElement(direction) : jumpElement(direction)),
  checkImport: () => openImportReview(false),
  openSample: () => openNewBook(sampleBook()),
  duplicate: () => state.book && duplicateBook(state.book, { fileBase: String(deskPaths[state.book.id] || '').split(/[\\/]/).pop().replace(/\.tessary$/i, '') }),
  manageBackups: () => openBackups(),
  backupAllBooks: () => backupAllBooks(),
  settings: () => openSettings(),
  undo: () => editUndo(false),
  redo: () => editUndo(true),
  cut: () => editCommand('cut'),
  copy: () => editCommand('copy'),
  paste: () => editCommand('paste'),
  selectAll: () => editCommand('selectAll'),
  delete: () => (globalThis.document.activeElement?.closest?.('#side') ? removeChosen() : editCommand('delete')),
  import: () => openImport(),
  addChapters: () => addChaptersFromMenu(),
  importScrivener: () => openScrivImport(),
  openFolder: () => openFolderOfBooks(),
  bonusShelves: () => setBonusShelves(!bonusShelvesOn()),
  reimport: () => reimportFromMenu(false),
  reimportNow: () => reimportFromMenu(true),
  addChapter: () => addElements(['chapter']),
  addElement: (type) => addElements([type]),
  setElement: (what, value) => setElementSetting(what, value),
  elementAction: (name) => runElementAction(name),
  changeCase: (id) => changeCase(id),
  smartQuotes: () => applySmartQuotes(),
  moveUp: () => move(-1),
  moveDown: () => move(1),
  createPart: () => createPart(),
  createVolume: () => createVolume(),
  prevChapter: () => stepChapter(-1),
  nextChapter: () => stepChapter(1),
  bold: () => runFormat('bold'),
  italic: () => runFormat('italic'),
  underline: () => runFormat('underline'),
  strikethrough: () => runFormat('strikeThrough'),
  superscript: () => runFormat('superscript'),
  subscript: () => runFormat('subscript'),
  generate: () => openGenerate(),
  printPdf: () => exportPrintPDF(),
  exportWord: () => exportDocx(),
  headerFooter: () => openHeaderFooter(),
  printSettings: () => openPrintSettings(),
  coverTemplate: () => openCoverTemplate(),
  largePrint: () => openLargePrint(),
  publishingDetails: () => openPublishingDetails(),
  updateCheck: () => updateCheck('asked'),
  updateRestart: () => updateRestart(),
  printedEdges: () => openSpecialEdition(),
  designs: () => openGallery(),
  goList: () => globalThis.document.querySelector('#side [tabindex="0"], #side button, #side')?.focus(),
  goText: () => focusEditor(),
  zoomIn: () => setZoom(0.1),
  zoomOut: () => setZoom(-0.1),
  zoomReset: () => setZoom(null),
  fullScreen: () => {
    const doc = globalThis.document;
    const done = doc.fullscreenElement ? doc.exitFullscreen?.() : doc.documentElement.requestFullscreen?.();
    return Promise.resolve(done).catch(() => toast('Full screen isn’t allowed here.'));
  },
  switchWindow: () => {
    if (BOOK_WINDOW) return invoke('fl_focus_window', { label: 'main' });
    const other = deskWindowList().find((w) => !w.current);
    return other ? invoke('fl_focus_window', { label: other.label }) : undefined;
  },
  focusWindow: (label) => invoke('fl_focus_window', { label }).catch(() => {}),
  palette: () => (cmdShown() ? cmdClose() : cmdOpen(paletteSource())),
  shortcuts: () => showShortcuts(),
};

const isOpenAnywhere = (id) => Boolean((state.book && state.book.id === id) || windowOfBook(id));

// File › Open Recent: the 15 most recently saved books not cleared from it.
function recentBooks() {
  return libraryBooks().filter((e) => !e.hidden).sort((a, b) => (Number(b.savedAt) || 0) - (Number(a.savedAt) || 0)).slice(0, 15)
    .map((e) => ({ id: e.id, title: e.title || 'Untitled', author: e.author || '', open: isOpenAnywhere(e.id) }));
}

// What the menus show that depends on the moment.
function menuContext() {
  const book = state.book;
  return {
    book,
    desktop: inShell(),
    updateReady: Boolean(updateState.ready),
    hasFile: Boolean(book && deskPaths[book.id]),
    windows: deskWindowList(),
    element: book ? elementSettings() : null,
    recent: recentBooks(),
    ticks: { bonusShelves: bonusShelvesOn() },
    addGroups: addGroups(book).map((g) => ({ ...g, labels: Object.fromEntries(g.types.map((t) => [t, TYPES[t]?.label || t])) })),
    fullScreen: Boolean(globalThis.document?.fullscreenElement),
    exportItems: PLATFORM_ORDER.map((store) => ({
      label: `${PLATFORMS[store].label} ebook (EPUB)…`,
      run: () => exportEbook(store, deskOfferFile),
    })),
    fontItems: [
      ...Object.entries(FONT_ROLE_NAMES).map(([role, name]) => ({ label: `${name}…`, run: () => openFontChooser(role) })),
      '-',
      { label: 'Add Your Own Font…', run: () => openAddFont() },
      { label: 'More Fonts from Google…', run: () => openGoogleFonts() },
    ],
  };
}

// The palette's entries: the book's elements and every command.
function paletteSource() {
  return {
    book: state.book,
    typeLabel: (type) => TYPES[type]?.label || type,
    selectElement: (i) => {
      selectElement(i);
      setTimeout(focusEditor, 0);
    },
    model: menuModelOf(menuContext()),
    keyText,
    searchText: (query) => {
      const els = state.book?.elements || [];
      const words = query.toLowerCase();
      const at = els.findIndex((el) => el && String(el.html || '').replace(/<[^>]*>/g, ' ').toLowerCase().includes(words));
      if (at < 0) toast(`Nothing in the book’s text matches “${query}”.`);
      else selectElement(at);
    },
  };
}

/** Installs every seam with its real implementation. Call once, before anything starts. */
export function assemble() {
  // The book record: the open book and its selection, redrawing and undo.
  setSeams(BOOK_STATE_SEAMS);
  setSeams(SCREEN_SEAMS);
  // Typing in the editor: curly quotes and sentence capitals.
  setEditorHooks({ typedChar });

  // Saving and opening: persist, storing and showing books, versions.
  wireSaving();

  // The library index: refreshed after saves, asked when a file's book may be in the library already.
  setOpenSeams({ libraryBooks });
  setDeskHooks({ bookStored: (record) => noteStoredBook(record), touchIndex: (book) => touchIndex(book) });

  // Book windows: one window per open book, told apart by "win:" marks and
  // kept in step over the window bus.
  setDeskHooks({
    markWindow: (id) => { markWindow(id); announce(); },
    unmarkWindow,
    announcePaths: () => busSend('paths'),
    openPathInWindow: (path, bytes) => openPathElsewhere(path, bytes, unpackBook),
    openBookInWindow: (id, extra = null) => opensElsewhere() && openBookWindow(id, extra, { title: windowTitleFor(entryOf(id)) }),
    shownElsewhere,
    startNewBook: ({ author, lang }) => startNewBook({ ...(lang ? { language: lang } : {}), ...(author ? { author } : {}) }),
    reviewImport: () => setTimeout(() => openImportReview(true), REVIEW_DELAY),
    newBookInWindow: ({ author, lang }) => opensElsewhere() && openSetupWindow({ new: 1, ...(author ? { author } : {}), ...(lang ? { lang } : {}) }),
  });
  setIndexAnnouncer(() => busSend('index'));

  // Backups and the books folder: the daily size warning after a copy, the
  // warning when new books fell back to the default folder.
  setDeskHooks({ checkBackupsSize: () => maybeWarnBackups(), warnBooksFolder: () => warnBooksFolderFallback() });
  onBus('index', () => loadIndex());
  onBus('paths', () => loadDeskPaths());

  // Manuscripts: files that are not books go to the importers; a manuscript
  // of a book the library has already asks what to keep.
  setDeskHooks({ importPaths });
  setImportSeams({ duplicateCheck: (book) => alreadyInLibrary(book, true), convertOther });
  // A reimport asked for in the library runs once the clicked book is shown.
  watchReimportRequests();

  // Fonts: the author's own fonts travel in packages and come back from them.
  setFontLookup(packageFontLookup);
  setOpenSeams(PACKAGE_FONT_SEAMS);

  // Designs behind the renderer; the gallery's and the designs' way to the panel.
  installDesigns();
  setDesignScreens({ openPanel });
  setGalleryConfigure(() => openPanel());

  // The previews beside the editor: ebook devices, and print spreads for the paperback.
  installDevicePreview();
  installPrintPreview();

  // The menus: one model for the bar, the shortcuts and the palette.
  setMenuActions(MENU_ACTIONS);
  setMenuSource(() => menuModelOf(menuContext()));
  setDispatch({ desktop: inShell(), palette: MENU_ACTIONS.palette, shortcuts: MENU_ACTIONS.shortcuts });
  setEmptyActions({ newBook: MENU_ACTIONS.newBook, library: MENU_ACTIONS.library });
  // The library screen's Open menu: a book, or a manuscript for the importers.
  setHomeActions({ openFile: () => (inShell() ? deskOpen() : openImport()), openFolder: () => openFolderOfBooks() });
  // The native menu bar of a Mac; elsewhere the page's own bar is the menu.
  if (inShell()) sendNativeMenu(menuModelOf(menuContext()), { invoke, bookOpen: Boolean(state.book) });

  // Updates: looked for in the background in the desktop program; a ready
  // update changes the Tessary menu and shows the banner in every window.
  startUpdates({ refresh: () => sendNativeMenu(menuModelOf(menuContext()), { invoke, bookOpen: Boolean(state.book) }) });
}
