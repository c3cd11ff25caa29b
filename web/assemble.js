// How the page is put together: every seam a lower module calls through is
// filled here with the capability built above it, in one list grouped by
// subsystem. A seam still at its default is listed in WAITING with the
// capability that will fill it. Nothing else installs another module's seams.
import { setSeams } from './book/seams.js';
import { setOpenSeams } from './book/open.js';
import { setFontLookup, unpackBook } from './book/package.js';
import { BOOK_STATE_SEAMS } from './state.js';
import { setDeskHooks } from './desk/hooks.js';
import { wireSaving } from './desk/boot.js';
import { deskOfferFile } from './desk/files.js';
import { setBarTools } from './desk/view.js';
import {
  announce, busSend, markWindow, onBus, openBookWindow, openPathElsewhere, opensElsewhere,
  unmarkWindow, windowTitleFor,
} from './desk/windows.js';
import { loadDeskPaths } from './desk/files.js';
import { openHistory } from './desk/history-dialog.js';
import { openGenerate } from './ebook/generate-dialog.js';
import { exportDocx } from './docx/export.js';
import { entryOf, libraryBooks, loadIndex, noteStoredBook, setIndexAnnouncer, touchIndex } from './library/index.js';
import { startNewBook } from './library/new-book.js';
import { openHome } from './library/home.js';
import { importPaths, openImport, setImportSeams } from './import/manuscript.js';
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
import { typedChar } from './editor/caps.js';
import { installDevicePreview } from './ebook/preview-install.js';
import { exportEbook } from './ebook/export-file.js';
import { installPrintPreview } from './print/preview-install.js';
import { openHeaderFooter } from './print/header-pane.js';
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
  },
  'desk hook': {
    checkBackupsSize: 'timed backups',
    warnBooksFolder: 'the books folder',
  },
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
  'import seam': {
    convertOther: 'other manuscript formats, Vellum and Scrivener projects',
  },
  'open seam': {},
  'style seam': {},
  'preview seam': {},
});

/** The buttons of the writing screen's bar, until the menus take them over. */
function barTools() {
  return [
    { id: 'library', label: 'Library', run: () => openHome() },
    {
      id: 'file',
      label: 'File',
      items: [
        { id: 'new', label: 'New Book', run: () => startNewBook() },
        { id: 'import', label: 'Import…', run: () => openImport() },
        { id: 'history', label: 'Revert to Saved / Version History…', run: () => openHistory() },
        { id: 'generate', label: 'Generate Books…', run: () => openGenerate() },
        { id: 'docx', label: 'Export Word File…', run: () => exportDocx() },
      ],
    },
    { id: 'design', label: 'Design', run: () => openGallery() },
    {
      id: 'fonts',
      label: 'Fonts',
      items: [
        ...Object.entries(FONT_ROLE_NAMES).map(([role, name]) => ({ label: `${name}…`, run: () => openFontChooser(role) })),
        { label: 'Add Your Own Font…', run: () => openAddFont() },
        { label: 'More Fonts from Google…', run: () => openGoogleFonts() },
      ],
    },
    { id: 'header', label: 'Header & Footer', run: () => openHeaderFooter() },
    {
      id: 'export',
      label: 'Export',
      items: [
        ...PLATFORM_ORDER.map((store) => ({
          label: `${PLATFORMS[store].label} ebook (EPUB)…`,
          run: () => exportEbook(store, deskOfferFile),
        })),
        { label: 'Print PDF…', run: () => exportPrintPDF() },
      ],
    },
  ];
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
    openBookInWindow: (id) => opensElsewhere() && openBookWindow(id, null, { title: windowTitleFor(entryOf(id)) }),
    startNewBook: ({ lang }) => startNewBook(lang ? { language: lang } : {}),
  });
  setIndexAnnouncer(() => busSend('index'));
  onBus('index', () => loadIndex());
  onBus('paths', () => loadDeskPaths());

  // Manuscripts: files that are not books go to the importers; a manuscript
  // of a book the library has already asks what to keep.
  setDeskHooks({ importPaths });
  setImportSeams({ duplicateCheck: (book) => alreadyInLibrary(book, true) });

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

  // The bar's way to the screens and files, until the menus exist.
  setBarTools(barTools());
}
