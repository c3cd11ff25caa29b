// Puts the device preview into the editor's preview pane: the pane asks for
// a refresh after every change and selection; a newly selected element
// turns the preview to it.
import { setPreviewSeams } from '../editor/preview-seam.js';
import { ed } from '../editor/editor-state.js';
import { attachPreview, schedulePreview, setPreviewFocus } from './preview.js';

let shownId;

/** The pane's refresh: lays the preview out again soon, jumping when asked or when another element is selected. */
export function refreshDevicePreview(element, jump = false) {
  const host = globalThis.document?.getElementById('previewBody');
  if (!host) return;
  attachPreview(host);
  const id = element?.id ?? null;
  const moved = id !== shownId;
  shownId = id;
  schedulePreview(Boolean(jump) || moved);
}

/** Installs the device preview behind the editor's preview seam. */
export function installDevicePreview() {
  setPreviewSeams({ refreshPreview: refreshDevicePreview });
  setPreviewFocus(() => ({ titleInfo: ed.deskMode === 'titleinfo' }));
}

