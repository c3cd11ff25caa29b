// Every command of a window, described once: the menu bar, the shortcuts,
// the "Keyboard Shortcuts" box, the palette and the native menu all read
// this model. Commands whose capability is not built yet are shown greyed,
// with a hint saying so, rather than doing nothing.

export const IS_MAC = /Mac|iPhone|iPad/.test(`${globalThis.navigator?.platform || ''} ${globalThis.navigator?.userAgent || ''}`);
export const LATER = 'Coming in a later version';
export const MENU_NAMES = Object.freeze(['Tessary', 'File', 'Edit', 'Import', 'Chapter', 'Text', 'Preview', 'Publish', 'View', 'Window', 'Help']);
export const BOOK_MENUS = Object.freeze(['Edit', 'Chapter', 'Text', 'Preview', 'Publish']);
export const BOOK_FILE_ITEMS = /^(Close|Save…|Save As…|Duplicate…|Save to Dropbox|Revert to Saved|Also Save to a File|Book Properties|Book Settings|Show in|Copy File Location|Export|Print)/;
export const BOOK_VIEW_ITEMS = /^(Go to Chapter List|Go to Text|Preview|Contents|Styles|Outliner|Graph Word Count|Split Screen|Corkboard|Board|Codex|Scratch Pad|Focus|Typewriter)/;
export const LIBRARY_SAFE = Object.freeze(['Undo', 'Redo', 'Cut', 'Copy', 'Paste', 'Select All']);

let actions = {};

/**
 * Installs the operations the menus call, by name (the page's assembly
 * does this once). A name without an operation gives a greyed entry.
 */
export function setMenuActions(fns) {
  actions = { ...actions, ...fns };
}

/** For tests: forget every installed operation. */
export function resetMenuActions() {
  actions = {};
}

/**
 * The model for the current state: `[name, items]` per menu. `cx` tells
 * what the window is: `book` (the open book or null), `desktop`, `mac`,
 * `windows` (the Window menu's list), `ticks` (name → ticked), `element` (the
 * selected element's settings).
 */
export function menuModelOf(cx = {}) {
  const desktop = Boolean(cx.desktop);
  const book = cx.book || null;
  const has = (name) => typeof actions[name] === 'function';
  const noBook = () => !book;
  // The selected element's settings (`elementSettings`), when a book is open.
  const el = book ? cx.element || null : null;
  // An entry that runs the named operation, or a greyed one until it exists.
  const cmd = (label, name, extra = {}) => {
    if (!has(name)) return { label, ...extra, run: () => {}, disabled: () => true, hint: LATER, later: true };
    return { label, run: (...a) => actions[name](...a), ...extra };
  };
  const later = (label, extra = {}) => ({ label, ...extra, run: () => {}, disabled: () => true, hint: LATER, later: true });
  const sub = (label, items, extra = {}) => ({ label, sub: () => items, ...extra });
  const subLater = (label) => ({ label, sub: () => [], disabled: () => true, hint: LATER, later: true });

  const tessary = [
    cmd('Library…', 'library'),
    later('My Account…'),
    cmd('About Tessary', 'about'),
    desktop ? (cx.updateReady ? cmd('Restart to Update Tessary', 'updateRestart') : cmd('Check for Updates…', 'updateCheck')) : null,
    '-',
    cmd('Settings…', 'settings', { key: ',' }),
    subLater('Workspace'),
    subLater('Design'),
    subLater('Appearance'),
  ];

  const exportItems = cx.exportItems || [];
  const file = [
    cmd('Library…', 'library', { key: 'l', shift: true }),
    desktop ? cmd('New Book', 'newBook', { key: 'n' }) : cmd('New Book', 'newBook'),
    later('New Box Set…'),
    '-',
    cmd('Open…', 'open', { key: 'o' }),
    has('openRecent')
      ? sub('Open Recent', (cx.recent || []).length
        ? [
          ...cx.recent.map((r) => ({ label: r.author ? `${r.title} · ${r.author}` : r.title, checked: () => r.open, run: () => actions.openRecent(r.id) })),
          '-',
          cmd('Clear Menu', 'clearRecent'),
        ]
        : [later('No recent books')])
      : subLater('Open Recent'),
    cmd('Open Folder…', 'openFolder', { hint: 'Tessary finds the books in a folder and leaves notes out' }),
    '-',
    desktop ? cmd('Close', 'close', { key: 'w' }) : null,
    desktop
      ? cmd('Save', 'save', { key: 's', hint: 'Tessary saves as you write; Save also keeps a backup copy' })
      : cmd('Save…', 'save', { key: 's' }),
    desktop ? cmd('Save As…', 'saveAs', { key: 's', shift: true }) : null,
    cmd('Duplicate…', 'duplicate', { hint: 'A copy for another edition: the paperback, large print or a translation' }),
    desktop ? cmd('Show in Files', 'reveal', { hidden: () => !cx.hasFile }) : null,
    desktop ? cmd('Manage Backups…', 'manageBackups') : null,
    cmd('Revert to Saved / Version History…', 'history'),
    cmd('Back Up All Books…', 'backupAllBooks', { hint: 'Every book in the Library in one .zip, to keep safe or to open on another computer' }),
    '-',
    cmd('Book Properties (Title Info)…', 'properties'),
    later('Book Settings…'),
  ];

  const edit = [
    cmd('Undo', 'undo', { key: 'z' }),
    cmd('Redo', 'redo', { key: 'z', shift: true }),
    '-',
    cmd('Cut', 'cut', { key: 'x' }),
    cmd('Copy', 'copy', { key: 'c' }),
    cmd('Paste', 'paste', { key: 'v' }),
    later('Paste and Match Style', { key: 'v', alt: true }),
    cmd('Delete', 'delete', { key: 'Backspace', hint: `In the text: deletes the selection. In the sidebar: removes the chapter (${IS_MAC ? '⌘Z' : 'Ctrl+Z'} brings it back)` }),
    cmd('Select All', 'selectAll', { key: 'a' }),
    '-',
    sub('Find', [
      later('Find…', { key: 'f' }),
      later('Find and Replace…', { key: 'f', alt: true, ...(IS_MAC ? {} : { hint: 'Ctrl+H works too, as in Word' }) }),
      '-',
      later('Find Next', { key: 'g' }),
      later('Find Previous', { key: 'g', shift: true }),
      '-',
      later('Use Selection for Find', { key: 'e' }),
      later('Jump to Selection', { key: 'j' }),
      later('Find Text Conversations…'),
    ]),
    subLater('Track Changes'),
    later('Manuscript Health Check…'),
    later('Check Spelling…'),
    sub('Speech', [later('Start Reading Aloud', { key: 'r', alt: true }), later('Pause Reading'), later('Stop Reading'), '-', later('Better Voices…')]),
    subLater('Spelling and Grammar'),
    subLater('Substitutions'),
    has('changeCase')
      ? sub('Transformations', [
        cmd('Make Upper Case', 'changeCase', { run: () => actions.changeCase('upper') }),
        cmd('Make Lower Case', 'changeCase', { run: () => actions.changeCase('lower') }),
        cmd('Capitalize', 'changeCase', { run: () => actions.changeCase('capitalize') }),
        '-',
        cmd('Apply Smart Quotes', 'smartQuotes'),
        cmd('Fix Quotation Marks in Whole Book…', 'fixQuotes', { disabled: noBook }),
      ])
      : subLater('Transformations'),
    later('Insert Emoji…'),
    subLater('Special Characters'),
    subLater('Accented Letters'),
  ];

  const importMenu = [
    cmd('Import Word, Vellum or Other File…', 'import', { hint: 'Bring in a manuscript: Word (.docx), Vellum, EPUB, OpenDocument, RTF, Markdown or text. It opens as a new book.' }),
    cmd('Add Chapters From File…', 'addChapters', { hint: 'Add the chapters in a Word (or other) file to this book, after the chapter you’re on' }),
    cmd('Import Scrivener Project…', 'importScrivener'),
    later('Import Tips…'),
    cmd('Check Import…', 'checkImport'),
    '-',
    cmd('Reimport Word File…', 'reimport'),
    cmd('Reimport Immediately', 'reimportNow'),
    subLater('Reuse Elements From'),
    later('Reuse Summary…'),
    later('Shared Pages…'),
  ];

  const chapter = [
    cmd('Add Chapter', 'addChapter', desktop ? { key: 'n', shift: true } : { key: 'n', alt: true }),
    (cx.addGroups || []).length && has('addElement')
      ? sub('Add Element', cx.addGroups.flatMap((g, i) => [
        ...(i ? ['-'] : []),
        { label: g.name, heading: true },
        ...g.types.map((t) => ({ label: g.labels[t] || t, run: () => actions.addElement(t) })),
      ]))
      : subLater('Add Element'),
    subLater('Add Sneak Peek'),
    cmd('Add Multiple Elements…', 'addMultiple', { disabled: noBook }),
    '-',
    cmd('Move Up', 'moveUp'),
    cmd('Move Down', 'moveDown'),
    '-',
    cmd('Create Part from Selection', 'createPart'),
    cmd('Create Volume from Selection', 'createVolume'),
    '-',
    el && has('setElement')
      ? sub('Convert To', (cx.addGroups || []).flatMap((g, i) => [
        ...(i ? ['-'] : []),
        { label: g.name, heading: true },
        ...g.types.map((t) => ({ label: g.labels[t] || t, checked: () => el.type === t, run: () => actions.setElement('type', t) })),
      ]))
      : subLater('Convert To'),
    subLater('Status'),
    subLater('Label'),
    el && el.numberable && has('setElement')
      ? { label: 'Numbered', checked: () => el.numbered, run: () => actions.setElement('numbered', !el.numbered) }
      : null,
    '-',
    el && has('elementAction')
      ? sub('Heading', [
        { label: 'Clear Title', run: () => actions.elementAction('cleartitle') },
        later('Add Heading Image…'),
        later('Remove Heading Image'),
        '-',
        { label: 'Display Heading In Book', checked: () => el.showHeading, run: () => actions.setElement('heading', !el.showHeading) },
      ])
      : subLater('Heading'),
    el && has('setElement')
      ? sub('Include In', [
        { label: 'All Editions', checked: () => el.include === 'all', run: () => actions.setElement('include', 'all') },
        '-',
        ...[['ebook', 'Ebooks Only'], ['print', 'Print Only']].map(([value, label]) => ({
          label, checked: () => el.include === value, disabled: () => el.type === 'chapter', run: () => actions.setElement('include', value),
        })),
      ])
      : subLater('Include In'),
    el && has('setElement')
      ? sub('Begin On', [
        ...[['left', 'Left Side of Spread'], ['right', 'Right Side of Spread']].map(([value, label]) => ({
          label, checked: () => el.begin === value, run: () => actions.setElement('begin', value),
        })),
        '-',
        { label: 'Either Side of Spread', checked: () => el.begin === 'either', run: () => actions.setElement('begin', 'either') },
      ])
      : subLater('Begin On'),
    '-',
    later('Insert Page Break', { key: 'Enter' }),
    later('Insert QR Code…'),
    el && el.text && has('elementAction') ? { label: 'Split Chapter at Cursor', run: () => actions.elementAction('split') } : later('Split Chapter at Cursor'),
    el && el.text && has('elementAction') ? { label: 'Merge with Next Chapter', run: () => actions.elementAction('merge') } : later('Merge with Next Chapter'),
    '-',
    later('Take Snapshot'),
    later('Snapshots…'),
    '-',
    cmd('Go to Previous Chapter', 'prevChapter', { key: '[', shift: true }),
    cmd('Go to Next Chapter', 'nextChapter', { key: ']', shift: true }),
    '-',
    later('Numbering…'),
    later('Printed Labels (Terminology)…'),
  ];

  const text = [
    later('Add Comment', { key: 'm', alt: true }),
    later('Endnotes & Footnotes Settings…'),
    later('Find Text Conversations…'),
    '-',
    cmd('Bold', 'bold', { key: 'b' }),
    cmd('Italic', 'italic', { key: 'i' }),
    cmd('Underline', 'underline', { key: 'u' }),
    sub('More Styles', [
      cmd('Strikethrough', 'strikethrough'),
      cmd('Superscript', 'superscript'),
      cmd('Subscript', 'subscript'),
    ]),
    subLater('Show Only In'),
    '-',
    later('Ornamental Break', { key: '8', shift: true }),
    later('Alignment Block', { key: '9', shift: true }),
  ];

  const preview = [
    subLater('Device'),
    '-',
    cmd('Previous Page', 'previewPage', { key: '[', run: () => actions.previewPage(-1) }),
    cmd('Next Page', 'previewPage', { key: ']', run: () => actions.previewPage(1) }),
    '-',
    cmd('Previous Chapter', 'previewChapter', { run: () => actions.previewChapter(-1) }),
    cmd('Next Chapter', 'previewChapter', { run: () => actions.previewChapter(1) }),
    '-',
    later('Show Editor Content in Preview', IS_MAC ? { key: 'y' } : { key: 'y', alt: true }),
    later('Show Preview Content in Editor', { key: 'y', shift: true }),
  ];

  const publish = [
    cmd('Generate Books…', 'generate', { key: 'e', shift: true }),
    sub('Export', [...exportItems, cmd('Print PDF…', 'printPdf')]),
    '-',
    cmd('Export Word File…', 'exportWord'),
    later('Export Narrator Script (Audiobook)…'),
    later('Select Platforms…'),
    '-',
    cmd('Print Settings…', 'printSettings', { key: 'p' }),
    cmd('Header & Footer…', 'headerFooter'),
    later('Store Listing (Description, Keywords)…'),
    cmd('Publishing Details (KDP)…', 'publishingDetails'),
    '-',
    cmd('Print Cover Template…', 'coverTemplate'),
    cmd('Large Print Check…', 'largePrint'),
    cmd('Printed Edges…', 'printedEdges'),
    later('Check Before Publishing…'),
  ];

  const fonts = cx.fontItems || [];
  const view = [
    cmd('Go to Chapter List', 'goList', { key: '1', alt: true, hint: 'F6 moves between the chapter list, the text and the preview too' }),
    cmd('Go to Text', 'goText', { key: '2', alt: true }),
    later('Sidebar', desktop ? { key: 't' } : {}),
    later('Preview'),
    cmd('Bonus Books Under Each Series', 'bonusShelves', { checked: () => Boolean(cx.ticks?.bonusShelves) }),
    '-',
    later('Contents'),
    cmd('Styles', 'designs'),
    sub('Fonts', fonts.length ? fonts : [later('None')]),
    '-',
    later('Corkboard', { key: 'b', alt: true }),
    later('Outliner'),
    later('Timeline'),
    later('Codex (Characters, Places, Items, Lore)…'),
    '-',
    later('Graph Word Count…'),
    later('Writing Goals & Sprints…'),
    later('Split Screen'),
    later('Focus Mode', { key: 'f', shift: true }),
    '-',
    sub('Interface Size', [
      cmd('Bigger', 'zoomIn', { key: '=' }),
      cmd('Smaller', 'zoomOut', { key: '-' }),
      cmd('Actual Size', 'zoomReset', { key: '0' }),
    ]),
    '-',
    cmd(cx.fullScreen ? 'Exit Full Screen' : 'Enter Full Screen', 'fullScreen', IS_MAC ? { key: 'f', ctrl: true } : { key: 'F11', plain: true }),
  ];

  const windows = cx.windows || [];
  const windowMenu = desktop
    ? [
      cmd('Library', 'library'),
      cmd('Switch Between Library and Book', 'switchWindow', { key: '`' }),
      '-',
      ...windows.map((w) => ({ label: w.title, run: () => actions.focusWindow?.(w.label), checked: () => w.current })),
    ]
    : [cmd('Library…', 'library')];

  const help = [
    later('Tessary Help'),
    later('What’s New'),
    later('Getting Started Tutorial'),
    cmd('Open the Sample Book', 'openSample'),
    later('Uploading to Amazon and Other Stores'),
    '-',
    cmd('Search Tessary…', 'palette', { key: 'k', hint: 'Find any chapter, tool, setting, Codex entry or help page. Shortcut: ⌘K (Ctrl+K on Windows)' }),
    cmd('Keyboard Shortcuts', 'shortcuts', { key: '/' }),
    '-',
    later('Report a Problem…', { hint: 'Something doesn’t work? Tell us; we read every report.' }),
    later('Suggest a Feature…'),
    later('My Account…'),
    '-',
    cmd('About Tessary', 'about'),
  ];

  const menus = [
    ['Tessary', tessary], ['File', file], ['Edit', edit], ['Import', importMenu], ['Chapter', chapter],
    ['Text', text], ['Preview', preview], ['Publish', publish], ['View', view], ['Window', windowMenu], ['Help', help],
  ];
  // Without a book the book's own commands are greyed (those not built keep their hint).
  for (const [name, items] of menus) {
    if (!BOOK_MENUS.includes(name)) continue;
    for (const item of items) {
      if (!item || item === '-' || item.later || LIBRARY_SAFE.includes(item.label)) continue;
      const before = item.disabled;
      item.disabled = () => noBook() || Boolean(before && before());
    }
  }
  return menus.map(([name, items]) => [name, items.filter(Boolean)]);
}

/** Walks the model: calls `fn(item, path)` for every item, submenus included. */
export function walkModel(model, fn) {
  const walk = (items, path) => {
    for (const item of items) {
      if (!item || item === '-') continue;
      fn(item, path);
      if (item.sub && !(item.disabled && item.disabled())) {
        let inner = [];
        try { inner = item.sub() || []; } catch { inner = []; }
        walk(inner, [...path, item.label]);
      }
    }
  };
  for (const [name, items] of model) walk(items, [name]);
}

const NAMED_KEYS = { Backspace: true, Enter: true };

/** The key text shown in menus and the shortcuts box. */
export function keyText(item, mac = IS_MAC) {
  if (!item || !item.key) return '';
  if (item.plain) return item.key;
  if (item.key === 'Backspace') return mac ? '⌘⌫' : 'Ctrl+Backspace';
  if (item.key === 'Enter') return mac ? '⌘↩' : 'Ctrl+Enter';
  const key = NAMED_KEYS[item.key] ? item.key : item.key.toUpperCase();
  if (mac) return `${item.ctrl ? '⌃' : ''}${item.alt ? '⌥' : ''}${item.shift ? '⇧' : ''}⌘${key}`;
  return `Ctrl+${item.alt ? 'Alt+' : ''}${item.shift ? 'Shift+' : ''}${key}`;
}
